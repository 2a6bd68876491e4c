#include "report/blocks_in_order.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tolvane {
namespace {

// With 4 threads there are 8 slots, so block 8 waits for slot 0 until block 0 has been written.
constexpr std::size_t kBlocksAheadPerThread = 2;

class BlocksInOrder {
public:
    BlocksInOrder(std::size_t count, unsigned threads) : count_(count), slots_(kBlocksAheadPerThread * threads) {}

    void run(unsigned threads, const std::function<void(unsigned, std::size_t, std::string&)>& make,
             const std::function<void(std::size_t, std::string_view)>& write) {
        Workers workers{*this};
        workers.threads.reserve(threads);
        try {
            for (unsigned worker = 0; worker < threads; ++worker)
                workers.threads.emplace_back([this, worker, &make] { work(worker, make); });
        } catch (const std::system_error&) {  // no more threads to be had: fewer make the blocks
        }
        if (workers.threads.empty()) {  // not even one: the calling thread makes them in turn
            std::string text;
            for (std::size_t block = 0; block < count_; ++block) {
                make(0, block, text);
                write(block, text);
            }
            return;
        }
        for (std::size_t block = 0; block < count_; ++block) {
            Slot& slot = slots_[block % slots_.size()];
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return slot.ready || failure_; });
                if (failure_) break;
            }
            write(block, slot.text);
            const std::scoped_lock lock(mutex_);
            slot.ready = false;
            ++written_;
            changed_.notify_all();
        }
        workers.stop_and_join();
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    struct Slot {
        std::string text;
        bool ready = false;
    };

    // Stops the workers, also when the writer throws: each stops at its next wait. The stop is
    // a flag set under the lock the workers wait with, so that no worker can miss it.
    struct Workers {
        BlocksInOrder& owner;
        std::vector<std::thread> threads;
        ~Workers() { stop_and_join(); }
        void stop_and_join() {
            {
                const std::scoped_lock lock(owner.mutex_);
                owner.stopping_ = true;
            }
            owner.changed_.notify_all();
            for (std::thread& thread : threads) thread.join();
            threads.clear();
        }
    };

    void work(unsigned worker, const std::function<void(unsigned, std::size_t, std::string&)>& make) {
        std::unique_lock lock(mutex_);
        for (;;) {
            // Block `next_` takes the slot of block next_ - slots, once that one is written.
            changed_.wait(lock,
                          [&] { return stopping_ || failure_ || next_ == count_ || next_ < written_ + slots_.size(); });
            if (stopping_ || failure_ || next_ == count_) return;
            const std::size_t block = next_++;
            Slot& slot = slots_[block % slots_.size()];
            lock.unlock();
            try {
                make(worker, block, slot.text);
            } catch (...) {
                lock.lock();
                if (!failure_) failure_ = std::current_exception();
                changed_.notify_all();
                return;
            }
            lock.lock();
            slot.ready = true;
            changed_.notify_all();
        }
    }

    const std::size_t count_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;  // a block is made or written, a worker failed, or the work stops
    std::size_t next_ = 0;             // the next block to make
    std::size_t written_ = 0;          // blocks handed to the writer
    std::exception_ptr failure_;
    bool stopping_ = false;
};

}  // namespace

void make_blocks_in_order(std::size_t count, unsigned threads,
                          const std::function<void(unsigned worker, std::size_t block, std::string& text)>& make,
                          const std::function<void(std::size_t block, std::string_view text)>& write) {
    BlocksInOrder(count, threads).run(threads, make, write);
}

}  // namespace tolvane
