#include "sounds.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "log.h"

#ifdef VX_HAVE_CANBERRA
#include <canberra.h>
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

class ThemeSound : public Sound {
  public:
    explicit ThemeSound(std::string name) : name_(std::move(name)) {}
    void play() override {
        qCInfo(lcMonitor).noquote() << "sound" << QString::fromStdString(name_);
#ifdef VX_HAVE_CANBERRA
        static ca_context* context = [] {
            ca_context* c = nullptr;
            return ca_context_create(&c) == CA_SUCCESS ? c : nullptr;
        }();
        // Without a sound device this fails at once; nothing is reported.
        if (context) ca_context_play(context, 0, CA_PROP_EVENT_ID, name_.c_str(), nullptr);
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
