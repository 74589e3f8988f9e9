#ifndef ICONTHEME_H
#define ICONTHEME_H

// Outside a desktop session Qt knows no icon theme; an installed theme of
// the standard names serves then (the style's icons stand in without one).
void useInstalledIconTheme();

#endif
