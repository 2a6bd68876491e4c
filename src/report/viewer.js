// Report viewer: runs after the page has declared translations, language and hasAbsoluteTime.
