#include "platform/ui/UrlService.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "platform/ui/WndImpl.h"

namespace {

using ui_detail::ToQt;

class DesktopUrlService final : public IUrlService {
public:
    bool Open(const std::string& target) override {
        const QString text = ToQt(target);
        const bool path = QDir::isAbsolutePath(text);
        if (path) {
            // The desktop's opener starts for any path and fails later, unseen;
            // a path that cannot be reached is refused here, as the shell does.
            const QFileInfo info(text);
            if (!info.exists() || !info.isReadable()) return false;
        }
        if (ui_detail::IModalDriver* harness = ui_detail::ModalDriver()) {
            // Under the test harness nothing may start a browser or a viewer.
            harness->ReportProblem("opened on the desktop without a test's service: \"" + target + "\"");
            return false;
        }
        const QUrl url = path ? QUrl::fromLocalFile(text) : QUrl(text, QUrl::StrictMode);
        if (!url.isValid() || url.isEmpty()) return false;
        ui_detail::EnsureApplication();
        return QDesktopServices::openUrl(url);
    }
};

DesktopUrlService g_desktop;
IUrlService* g_service = nullptr;

}  // namespace

IUrlService* SetUrlService(IUrlService* service) {
    IUrlService* previous = g_service;
    g_service = service;
    return previous;
}

IUrlService& GetUrlService() { return g_service ? *g_service : g_desktop; }
