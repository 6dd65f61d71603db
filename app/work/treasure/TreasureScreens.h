#pragma once

// The favourites' start-up step (app/main.cpp): the list "收藏" and the
// text, picture and voice pages are registered with the screen registry,
// the list under "TreasureListViewController" made with nothing, as the Me
// page opens it, and each page under its type-table name made with the item.
void registerTreasureScreens();
