#pragma once

namespace tolvex::ui {

// The addresses the windows link to: the project's own pages and mail boxes, and the
// dynamic-DNS service's sign-up page. The update server can be moved with TOLVEX_UPDATE_URL
// (see UpdateCheck).
inline constexpr const char kWebSite[] = "https://tolvex-mirrowind.example.org";
inline constexpr const char kFaqSite[] = "https://faq.tolvex-mirrowind.example.org";
inline constexpr const char kForum[] = "https://forum.tolvex-mirrowind.example.org";
inline constexpr const char kUpdateServer[] = "http://update.tolvex-mirrowind.example.org";
inline constexpr const char kSupportMail[] = "pomoc@tolvex-mirrowind.example.org";
inline constexpr const char kRelationsMail[] = "kontakt@tolvex-mirrowind.example.org";
inline constexpr const char kNoIPSignUp[] = "https://www.noip.com/sign-up";

// Paths on those servers.
inline constexpr const char kInfoPagePath[] = "/?page=info";
inline constexpr const char kDownloadPath[] = "/pobierz.php?file=1";
inline constexpr const char kVersionPath[] = "/update_ver_mirrowind.php";
inline constexpr const char kNewsPath[] = "/update_whatnew_mirrowind.php";
// Subject of a new mail to either address, trailing blank included.
inline constexpr const char kMailSubject[] = "[Tolvex Mirrowind] ";

}  // namespace tolvex::ui
