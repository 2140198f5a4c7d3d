/*
 * Builds the Polish UTF-8 message texts of the configuration layer. FolderPathWithoutSlashText
 * appends the offending path after the colon as given, with no quoting or escaping.
 */
#include "config/ConfigTexts.h"

namespace tolvex::config {

std::string ProgramSummaryText() { return "Serwer WWW udostępniający wybrane foldery dysku"; }

std::string FolderPathWithoutSlashText(const std::string& path) {
    return "Ścieżka folderu musi zawierać znak \"/\": " + path;
}

std::string FolderListLineBreakText() { return "Wpis listy folderów nie może zawierać znaku końca wiersza."; }

std::string RightsFolderNameInvalidText() {
    return "Nazwa folderu w pliku uprawnień nie może być pusta, zawierać znaku końca wiersza ani zaczynać się lub "
           "kończyć odstępem.";
}

}  // namespace tolvex::config
