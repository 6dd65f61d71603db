#pragma once

// The chat subsystem's start-up step (app/main.cpp): registers the chat
// screens with the screen registry and fills the hooks the shell and the
// chat store leave to it.
void registerChatScreens();
