#pragma once

// Fills the notification centre's reads of CRM subjects (405 a customer, 406
// an opportunity, 407 a follow-up): each record is read once and its screen
// made with it. At start-up, on the main thread.
void registerCrmSalesScreens();
