// The default message service's own box, as a person sees it: a window
// manager draws the caption in a title bar above it, beside the window's
// icon and its buttons, and cuts a caption that does not fit ("H...ld").
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>

#include <string>

#include "platform/ui/MessageService.h"
#include "platform/ui/WndImpl.h"
#include "support/TempDir.h"

namespace message_box_test {
namespace {

// RAII: the real boxes of the default service, as in the program, instead
// of the harness's and the test's scripted answers.
class RealBoxes {
public:
    RealBoxes() : m_driver(ui_detail::ModalDriver()), m_service(SetMessageService(nullptr)) {
        ui_detail::SetModalDriver(nullptr);
    }
    ~RealBoxes() {
        ui_detail::SetModalDriver(m_driver);
        SetMessageService(m_service);
    }
    RealBoxes(const RealBoxes&) = delete;
    RealBoxes& operator=(const RealBoxes&) = delete;

private:
    ui_detail::IModalDriver* m_driver;
    IMessageService* m_service;
};

// The title bar the style lays out above `box` at its width, with every
// button a window manager may draw there: icon, minimize, maximize, close.
QStyleOptionTitleBar TitleBarOf(const QWidget& box) {
    QStyleOptionTitleBar bar;
    bar.initFrom(&box);
    bar.text = box.windowTitle();
    bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                        Qt::WindowCloseButtonHint;
    bar.titleBarState = Qt::WindowActive;
    bar.state |= QStyle::State_Active;
    bar.subControls = QStyle::SC_All;
    bar.rect = QRect(0, 0, box.width(), box.style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, &box));
    return bar;
}

// The box under its title bar, as the style draws them.
bool SaveWithTitleBar(QWidget& box, const std::string& pngPath) {
    const QStyleOptionTitleBar bar = TitleBarOf(box);
    const QPixmap body = box.grab();
    QPixmap shot(box.width(), bar.rect.height() + body.height());
    shot.fill(Qt::white);
    {
        QPainter painter(&shot);
        box.style()->drawComplexControl(QStyle::CC_TitleBar, &bar, &painter, &box);
        painter.drawPixmap(0, bar.rect.height(), body);
    }
    return shot.save(QString::fromStdString(pngPath));
}

TEST(MessageBoxTest, TheTitleBarAboveABoxHoldsItsWholeCaption) {
    struct Case {
        const char* png;
        const char* caption;
        const char* text;
        UINT type;
        bool narrow;  // a short caption over a short text: no wider than a third of the screen
    };
    const Case cases[] = {
        {"message_box_app_title.png", "Harrowfeld", "Completed.", MB_OK | MB_ICONINFORMATION, true},
        {"message_box_plain.png", "Harrowfeld", "Completed.", MB_OK, true},
        {"message_box_long_title.png", "Sensor Adjust Automatically: Front and Back Sides, Every Resolution", "OK?",
         MB_OKCANCEL | MB_ICONQUESTION, false},
    };
    ui_detail::EnsureApplication();
    const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        bool seen = false;
        // Looks at the box once it is shown, then answers it with its first button.
        QTimer::singleShot(0, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(window);
                if (!box || !box->isVisible()) continue;
                seen = true;
                EXPECT_EQ(box->windowTitle().toStdString(), c.caption);
                const QStyleOptionTitleBar bar = TitleBarOf(*box);
                const QRect label =
                    box->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel, box);
                EXPECT_GE(label.width(), titleFont.horizontalAdvance(box->windowTitle()))
                    << "a box " << box->width() << " pixels wide cuts its caption";
                if (c.narrow) {
                    EXPECT_LE(box->width(), box->screen()->availableGeometry().width() / 3);
                }
                EXPECT_TRUE(SaveWithTitleBar(*box, (TestOutputDir() / c.png).string()));
                box->buttons().front()->click();
            }
        });
        RealBoxes real;
        const int answer = GetMessageService().ShowMessage(c.text, c.caption, c.type);
        EXPECT_TRUE(seen);
        EXPECT_TRUE(answer == IDOK || answer == IDCANCEL) << answer;
    }
}

}  // namespace

}  // namespace message_box_test
