// Reading the notes section and the notes storage of a report page.
export async function remarkCards(page) {
  return page.evaluate(() => [...document.querySelectorAll("[data-remarks-list] article.remark-card")].map((card) => ({
    content: card.querySelector("p.remark-content")?.textContent ?? null,
    contentMarkup: card.querySelector("p.remark-content")?.innerHTML ?? null,
    editor: card.querySelector("textarea.remark-editor")?.value ?? null,
    savedAt: card.querySelector("time.remark-time").getAttribute("datetime"),
    timeLabel: card.querySelector("time.remark-time").textContent,
    buttons: [...card.querySelectorAll("button")].map((button) => ({
      text: button.textContent,
      type: button.getAttribute("type"),
      className: button.className,
      data: button.getAttributeNames().filter((name) => name.startsWith("data-"))
        .map((name) => `${name}=${button.getAttribute(name)}`),
    })),
  })));
}

export async function remarksStatus(page) {
  return page.evaluate(() => {
    const status = document.querySelector("[data-remarks-status]");
    return status ? { text: status.textContent, state: status.getAttribute("data-state") } : null;
  });
}

export function storageKey(title) {
  return `tolvane-can:remarks:${title}`;
}

export async function storedRecords(page) {
  return page.evaluate(() => {
    const records = {};
    for (let i = 0; i < localStorage.length; i += 1) {
      const key = localStorage.key(i);
      records[key] = localStorage.getItem(key);
    }
    return records;
  });
}

export async function writeNote(page, text) {
  await page.locator("[data-remark-input]").fill(text);
  await page.locator("[data-save-remark]").click();
}
