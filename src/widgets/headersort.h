#pragma once

class Grid;

// The header-click sort of the list grids. The clicked column becomes current; only a click on the
// header row sorts: a header marked "▲" sorts descending and turns into "▼", one marked "▼" sorts
// ascending and turns into "▲", any other sorts ascending, takes the mark off every other header
// and gets "▲". Numbers order by value, text as text; whole rows move, row numbers included.
void HeaderSort(Grid* grid);
