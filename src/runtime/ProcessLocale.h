// The process locale, for the start-up of a program that embeds the library.
// These change process-wide settings and are not meant to run while other
// threads use the C library's character functions.
#pragma once

// Sets the process locale (all categories) to the Windows-style name of the
// character set's code page for Greek (161), Turkish (162), Cyrillic (204),
// Hebrew (177) and Arabic (178), and returns whether the system accepted it.
// Other known character sets change nothing and give 1; a character set
// without a code page gives 0.
int ChangeLocale(int charset);

// Makes the character classification (LC_CTYPE) a UTF-8 locale: the
// environment's, then French, English and C in UTF-8. Returns the name the
// system reports, or null when none is UTF-8. A locale that the system
// accepts but that is not UTF-8 stays set while the search goes on.
const char* SetLocaleUTF8();

// Sets one category back to "C".
void UnsetLocale(int category);
