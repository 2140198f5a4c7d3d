#pragma once

namespace tolvex::app {

// The maker's addresses the program links to: the tray menu's two links and the welcome
// window's two links. Every window that links to the maker takes its address from here.

inline constexpr const char* kMakerHomePage = "https://www.tolvex.pl/";
inline constexpr const char* kMakerForum = "https://forum.tolvex.pl/";
inline constexpr const char* kMakerContactMail = "kontakt@tolvex.pl";

}  // namespace tolvex::app
