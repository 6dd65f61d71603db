#pragma once
#include <string>
#include <string_view>

// The display texts of the times the service sends as texts of milliseconds
// since 1970 (the remainder of a second is dropped). Every screen picks one
// fixed style by name; "today", "yesterday" and the year are reckoned in the
// shared calendar against the main loop's clock, and dates are written in
// zh_CN in the shared calendar's time zone. Main thread.

// The feed, comments and drafts: the same as style 1.
std::string formatedDateString(std::string_view milliseconds);
std::string formatedDateStringStyle0(std::string_view milliseconds);   // yyyy-MM-dd HH:mm
std::string formatedDateStringStyle01(std::string_view milliseconds);  // yyyy年M月d日 HH:mm
std::string formatedDateStringStyle02(std::string_view milliseconds);  // yyyy年M月d日
std::string formatedDateStringStyle03(std::string_view milliseconds);  // yyyy-M-d EEEE HH:mm
std::string formatedDateStringStyle04(std::string_view milliseconds);  // yyyy年M月d日 EEEE
// Today HH:mm; this year M-d HH:mm; else yyyy-M-d HH:mm.
std::string formatedDateStringStyle1(std::string_view milliseconds);
std::string formatedDateStringStyleFull(std::string_view milliseconds);  // yyyy-M-d HH:mm
std::string formatedDateStringStyle3(std::string_view milliseconds);     // M-d
// Today HH:mm; less than a week away either way EEEE HH:mm; else M-d.
std::string formatedDateStringStyle4(std::string_view milliseconds);
std::string formatedDateStringStyle5(std::string_view milliseconds);    // M月d号
std::string formatedDateStringStyle6(std::string_view milliseconds);    // yyyy-M-d
std::string formatedDateStringStyle6_1(std::string_view milliseconds);  // yyyy-MM-dd
// Today HH:mm; else M-d.
std::string formatedDateStringStyle7(std::string_view milliseconds);
std::string formatedDateStringStyle8(std::string_view milliseconds);  // M月d日 HH:mm
std::string formatedDateStringStyle9(std::string_view milliseconds);  // M-d HH:mm
// Today 今天HH:mm; else M-d.
std::string formatedDateStringStyle10(std::string_view milliseconds);
// The same as style 7.
std::string formatedDateStringStyle11(std::string_view milliseconds);
// The chat message heading: today "a HH:mm", then 昨天 / 前天 before it, else
// "M-d a HH:mm" (the hour stays 24-hour beside 上午/下午).
std::string formatedDateStringStyle12(std::string_view milliseconds);
// Search results: today HH:mm; yesterday 昨天; this year M-d; else yyyy-M-d.
std::string formatedDateStringStyleForSearch(std::string_view milliseconds);
// Notification centre and workbench cards: within the last 59 minutes of
// today "N分钟前" (rounded up); else today "今天 HH:mm"; yesterday 昨天; this
// year M-d; else yyyy-M-d.
std::string formatedDateStringStyleForWorkConsole(std::string_view milliseconds);
// The conversation list: today "aa HH:mm"; 昨天; 前天; else M-d, never a year.
std::string formatedChatListDateString(std::string_view milliseconds);

// Loads the locale's date data and makes the conversation list's formatters
// on the calling thread (any thread): a launch has a worker do it while it
// opens the store, before the list formats its first dates.
void prepareChatListDateFormats();
