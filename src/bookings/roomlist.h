#pragma once

class Grid;

// The room list of the workbench and of the modify window: row number, 房间名称, 类型, 容纳人数, 备注.
// ShowRoomTitle lays it out with the header row only; FillRoomList adds every room, by name in
// descending order, every column centred (false, and no room added, when the rooms cannot be read).
void ShowRoomTitle(Grid* grid);
bool FillRoomList(Grid* grid);

// Writes 1, 2, … into column 0 of every data row.
void RenumberRows(Grid* grid);
