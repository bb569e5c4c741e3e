#include "sounds.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "log.h"

#ifdef VX_HAVE_CANBERRA
#include <canberra.h>
#include <dlfcn.h>
#endif

namespace vx {
namespace {

// Where the freedesktop sound theme keeps a sound of that name, or empty.
QString themeFile(const QString& name) {
    if (name.isEmpty()) return {};
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& folder : folders) {
        for (const char* suffix : {".oga", ".ogg", ".wav"}) {
            const QString path = folder + "/sounds/freedesktop/stereo/" + name + suffix;
            if (QFileInfo::exists(path)) return path;
        }
    }
    return {};
}

#ifdef VX_HAVE_CANBERRA
// The sound library, loaded when the first sound plays: it brings its codecs
// and, once it plays, a sound server's client with threads of its own, which
// a monitor that stays silent for days does not need to hold. Null when the
// library or a context cannot be had.
struct Canberra {
    decltype(&ca_context_play) play = nullptr;
    ca_context* context = nullptr;
};

const Canberra* canberra() {
    static const Canberra loaded = [] {
        Canberra c;
        void* library = ::dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            qCWarning(lcMonitor).noquote() << "no sounds:" << ::dlerror();
            return c;
        }
        auto create =
            reinterpret_cast<decltype(&ca_context_create)>(::dlsym(library, "ca_context_create"));
        auto play =
            reinterpret_cast<decltype(&ca_context_play)>(::dlsym(library, "ca_context_play"));
        if (create && play && create(&c.context) == CA_SUCCESS) c.play = play;
        return c;
    }();
    return loaded.play ? &loaded : nullptr;
}
#endif

class ThemeSound : public Sound {
  public:
    explicit ThemeSound(std::string name) : name_(std::move(name)) {}
    void play() override {
        qCInfo(lcMonitor).noquote() << "sound" << QString::fromStdString(name_);
#ifdef VX_HAVE_CANBERRA
        // Without a sound device this fails at once; nothing is reported.
        if (const Canberra* library = canberra())
            library->play(library->context, 0, CA_PROP_EVENT_ID, name_.c_str(), nullptr);
#endif
    }

  private:
    std::string name_;
};

}  // namespace

std::shared_ptr<Sound> themeSoundNamed(const std::string& name) {
    if (themeFile(QString::fromStdString(name)).isEmpty()) return nullptr;
    return std::make_shared<ThemeSound>(name);
}

}  // namespace vx
