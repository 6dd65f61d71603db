#pragma once

// The calls' start-up step (app/main.cpp): the coordinator observes the
// received-call notifications, the chat room's call button is filled, and
// the call screens are registered with the screen registry.
void registerCallsScreens();
