#!/usr/bin/env python3
"""Writes demo.asc next to this script: 15 s of a drive that matches demo.dbc.

Deterministic (no random numbers): the same file on every run."""
import math
import os

DURATION = 15.0


def pack_intel(fields, length):
    """fields: (start_bit, bit_length, raw) with start_bit the least significant bit."""
    value = 0
    for start, bits, raw in fields:
        value |= (raw & ((1 << bits) - 1)) << start
    return value.to_bytes(length, "little")


def pack_motorola(fields, length):
    """fields: (start_bit, bit_length, raw) with start_bit the most significant bit (DBC numbering)."""
    data = bytearray(length)
    for start, bits, raw in fields:
        raw &= (1 << bits) - 1
        position = start
        for k in range(bits - 1, -1, -1):
            if (raw >> k) & 1:
                data[position // 8] |= 1 << (position % 8)
            position = position + 15 if position % 8 == 0 else position - 1
    return bytes(data)


def raw(physical, factor, offset):
    return int(round((physical - offset) / factor))


def drive(t):
    """Vehicle state at time t: accelerate, cruise, brake, creep."""
    if t < 6.0:
        speed = 100.0 * (1 - math.cos(math.pi * t / 6.0)) / 2
        accel = 100.0 / 3.6 * math.pi / 12.0 * math.sin(math.pi * t / 6.0)
    elif t < 10.0:
        speed = 100.0 + 2.0 * math.sin(2 * math.pi * (t - 6.0) / 4.0)
        accel = 2.0 / 3.6 * math.pi / 2.0 * math.cos(2 * math.pi * (t - 6.0) / 4.0)
    elif t < 13.0:
        speed = 100.0 - 90.0 * (t - 10.0) / 3.0
        accel = -90.0 / 3.6 / 3.0
    else:
        speed = 10.0 + 1.5 * math.sin(math.pi * (t - 13.0))
        accel = 1.5 / 3.6 * math.pi * math.cos(math.pi * (t - 13.0))
    braking = 10.0 <= t < 13.0
    gear = 0 if speed < 1 else min(6, 1 + int(speed // 18))
    ratio = [0, 14.0, 8.5, 5.8, 4.3, 3.4, 2.8][gear]
    rpm = 800.0 if gear == 0 else max(800.0, speed / 3.6 * ratio * 60 / (2 * math.pi * 0.32) * 2.5)
    return speed, accel, braking, gear, rpm


def hex_bytes(data):
    return " ".join("%02X" % b for b in data)


def classic(t, channel, can_id, data, direction="Rx", note=None):
    line = "%11.6f %d  %-15s %s   d %d %s" % (t, channel, can_id, direction, len(data), hex_bytes(data))
    if note:
        line += "  Length = %d BitCount = %d ID = %s" % note
    return line


def engine(t, index):
    speed, _, braking, gear, rpm = drive(t)
    coolant = 20.0 + 70.0 * (1 - math.exp(-t / 5.0))
    throttle = 0.0 if braking else max(0.0, min(100.0, 15.0 + 60.0 * math.sin(math.pi * min(t, 6.0) / 6.0)))
    torque = -30.0 if braking else 20.0 + throttle * 3.0
    data = pack_intel([(0, 16, raw(rpm, 0.25, 0)), (16, 8, raw(coolant, 1, -40)),
                       (24, 8, raw(throttle, 0.4, 0)), (32, 12, raw(torque, 0.5, 20))], 8)
    note = (228000 + 125 * (index % 7), 118 + index % 5, "256") if index % 10 == 0 else None
    return classic(t, 1, "100", data, note=note)


def dynamics(t):
    speed, accel, _, _, _ = drive(t)
    yaw = 3.0 * math.sin(2 * math.pi * t / 5.0) if t > 2 else 0.0
    data = pack_motorola([(7, 16, raw(speed, 0.01, 0)), (23, 16, raw(accel, 0.001, 0)),
                          (39, 16, raw(yaw, 0.01, -2))], 8)
    return classic(t, 1, "1A0", data)


def brake(t):
    _, _, braking, _, _ = drive(t)
    pressure = 0.0
    if braking:
        pressure = 35.0 if t < 10.5 else 60.0 if t < 12.0 else 42.0
    abs_active = 1 if 11.0 <= t < 11.6 else 0
    data = pack_intel([(0, 12, raw(pressure, 0.1, 0)), (12, 1, 1 if braking else 0), (13, 1, abs_active)], 4)
    return classic(t, 2, "220", data)


def transmission(t):
    _, _, _, gear, _ = drive(t)
    oil = 30.0 + 40.0 * t / DURATION
    data = pack_intel([(0, 4, gear), (8, 8, raw(oil, 1, -40))], 8)
    return classic(t, 2, "18FF0102x", data, direction="Tx")


def battery(t, index):
    if index % 2 == 0:
        voltage = 398.0 - 6.0 * math.sin(math.pi * min(t, 6.0) / 6.0)
        current = 120.0 * math.sin(math.pi * min(t, 6.0) / 6.0) - (80.0 if 10.0 <= t < 13.0 else 0.0)
        data = pack_intel([(0, 8, 0), (8, 16, raw(voltage, 0.01, 0)), (24, 16, raw(current, 0.1, 0))], 8)
    else:
        data = pack_intel([(0, 8, 1), (8, 8, raw(31.0 + t / 3.0, 1, -40)), (16, 8, raw(27.0 + t / 5.0, 1, -40)),
                           (24, 8, raw(82.0 - t * 0.2, 0.5, 0))], 8)
    return classic(t, 1, "300", data)


def radar(t, index):
    distance = 40.0 + 15.0 * math.sin(2 * math.pi * t / 7.5)
    relative = 15.0 * 2 * math.pi / 7.5 * math.cos(2 * math.pi * t / 7.5)
    lane = 0.4 * math.sin(2 * math.pi * t / 3.0)
    data = pack_intel([(0, 16, raw(distance, 0.01, 0)), (16, 16, raw(relative, 0.01, 0)),
                       (32, 16, raw(lane, 0.001, 0))], 16)
    if index % 2 == 0:  # direction first, with the message name and bus statistics
        return ("%11.6f CANFD %3d %s %10s  %-32s %d %d %x %2d %s   130000  130 303000 c8574a40 46500250 4b280150 "
                "20011736 2001040d" % (t, 1, "Rx", "400", "RadarObject", 1, 0, 10, 16, hex_bytes(data)))
    return "%11.6f CANFD %3d %s %s %d %d d %d %d %s" % (t, 1, "400", "Rx", 1, 0, 10, 16, hex_bytes(data))


def main():
    events = []  # (time, order, line)

    def every(period, phase, make):
        index = 0
        t = phase
        while t < DURATION:
            events.append((round(t, 6), len(events), make(round(t, 6), index)))
            index += 1
            t = phase + index * period

    every(0.020, 0.0012, engine)
    every(0.020, 0.0051, lambda t, i: dynamics(t))
    every(0.050, 0.0083, lambda t, i: brake(t))
    every(0.100, 0.0117, lambda t, i: transmission(t))
    every(0.050, 0.0139, battery)
    every(0.020, 0.0163, radar)
    # A few error frames and remote frames, which the reader skips.
    for t in (3.2153, 7.9021, 12.4410):
        events.append((t, len(events), "%11.6f 1  ErrorFrame" % t))
    events.append((9.1234, len(events), "%11.6f CANFD   1 Rx ErrorFrame 0 0 0 0" % 9.1234))
    for t in (1.5007, 8.2507):
        events.append((t, len(events), "%11.6f 2  18FF0102x       Rx   r" % t))
    events.append((5.5009, len(events), "%11.6f CANFD   1 Tx        400                                0 0 a  0 "
                                          "140000 73 200050 7a60 46500250 460a0250 20011736 20010205" % 5.5009))
    events.sort()

    lines = [
        "date Wed Aug 23 10:23:45.123 am 2023",
        "base hex  timestamps absolute",
        "internal events logged",
        "// version 13.0.0",
        "Begin Triggerblock Wed Aug 23 10:23:45.123 am 2023",
        "   0.000000 Start of measurement",
    ]
    lines += [line for _, _, line in events]
    lines.append("End TriggerBlock")
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "demo.asc")
    with open(target, "w", encoding="utf-8", newline="\r\n") as out:
        out.write("\n".join(lines) + "\n")
    print("wrote %s (%d lines)" % (target, len(lines)))


if __name__ == "__main__":
    main()
