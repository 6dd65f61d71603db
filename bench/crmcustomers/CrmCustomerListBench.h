#pragma once

// The customer lists' lines: a page into a list of 200,000, the search over
// a service holding 200,000, the swipe view's jump (prints their goals).
void measureCustomerLists();
