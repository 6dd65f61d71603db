#pragma once

// The work feed's start-up step (app/main.cpp): registers the report,
// announcement and share details under the names the object-type router
// opens, each made from the object's id.
void registerWorkDetailScreens();
