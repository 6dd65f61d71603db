#pragma once

// The contacts subsystem's start-up step (app/main.cpp): the shell's session
// steps open and close the directory, and login success, a reconnect's
// catch-up and the "security"/"contacts/update" push synchronise it.
void registerContactsScreens();
