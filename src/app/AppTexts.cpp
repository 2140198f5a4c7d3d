#include "app/AppTexts.h"

#include <stdexcept>

#include "platform/CodePage.h"

namespace tolvex::app {
namespace {

// The sources are UTF-8; every text below is Polish that Windows-1250 can hold.
std::string FromUtf8(const char* utf8) {
    auto cp1250 = platform::Utf8ToCp1250(utf8);
    if (!cp1250) {
        throw std::logic_error("text outside Windows-1250");
    }
    return *cp1250;
}

}  // namespace

const std::string& ApplicationTitle() {
    static const std::string text = "Tolvex Mirrowind";
    return text;
}

const std::string& ServerStartedText() {
    static const std::string text = FromUtf8("Serwer WWW został uruchomiony!");
    return text;
}

const std::string& ServerStoppedText() {
    static const std::string text = FromUtf8("Serwer został zatrzymany!");
    return text;
}

const std::string& ServerRestartedText() {
    static const std::string text = FromUtf8("Serwer został zrestartowany!");
    return text;
}

const std::string& AlreadyRunningText() {
    static const std::string text = FromUtf8(
        "Program jest już uruchomiony!\n"
        "Jeżeli brakuje ikonki programu przy zegarze wciśnij CTRL + ALT + DELETE i\n"
        "usuń proces o nazwie Tolvex Mirrowind, a następnie uruchom program ponownie.");
    return text;
}

const char* StartStopCaption(ServerState state) {
    return state == ServerState::Stopped ? "&Start" : "&Stop";
}

}  // namespace tolvex::app
