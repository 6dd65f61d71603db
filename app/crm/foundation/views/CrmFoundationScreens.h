#pragma once

// Installs what the CRM's model needs of the screen layer: the names of
// cells, screens and views a form may give, and the message box of the
// custom-field check. Called once at start-up.
void registerCrmFoundationScreens();
