/*
 * Makes a transparent button, 12 wide by default and 2 high, that takes up room in a row but does
 * not respond to touches.
 */
#include "account/UITableViewCellAccessoryBlank.h"

UITableViewCellAccessoryBlank::UITableViewCellAccessoryBlank()
    : UITableViewCellAccessoryBlank(12)
{
}

UITableViewCellAccessoryBlank::UITableViewCellAccessoryBlank(int width)
    : platform::Button(platform::Rect { 0, 0, static_cast<double>(width), 2 })
{
    setBackgroundColor(platform::Color::clear());
    setUserInteractionEnabled(false);
}
