// The report texts, read from a report page itself (the catalogue the page embeds).
export async function pageCatalogue(page) {
  return page.evaluate(() => translations);
}
