#pragma once

// The search's start-up step (app/main.cpp): the global search, the search
// by document type and the file-picking search are registered under the
// names and arguments their openers use: "SearchViewController" with
// nothing (the workbench), "SubSearchViewController" with a document type
// or with {"type", "needShowKeyBoard"}, "SelectSearchViewController" with
// a document type.
void registerSearchScreens();
