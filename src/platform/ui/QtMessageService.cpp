// The default message service: real Qt message boxes and pickers.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QString>
#include <QStyle>

#include <algorithm>

#include "platform/ui/MessageService.h"
#include "platform/ui/WndImpl.h"

namespace {

using ui_detail::ToQt;

// "CSV Files|*.csv;*.txt|All Files (*.*)|*.*||" -> "CSV Files (*.csv *.txt);;All Files (*)".
// Qt reads the patterns from the parentheses, so they are always given from
// the pattern part (the display part need not show them); "*.*" means every
// file, as on Windows, not only names with a dot.
QString FilterToQt(const std::string& filter) {
    QStringList parts = ToQt(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        }
        QString display = parts[i];
        int paren = display.lastIndexOf('(');
        if (paren > 0 && display.endsWith(')')) display = display.left(paren).trimmed();
        out << display + " (" + patterns.join(' ') + ")";
    }
    return out.join(";;");
}

// Message texts are plain text with CR LF line ends.
QString MessageText(const std::string& s) {
    QString text = ToQt(s);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QWidget* ActiveParent() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

// A window manager draws the caption in the title bar beside the window's
// icon and its buttons (minimize, maximize, close), each about as wide as
// the bar is high, and cuts a caption that does not fit ("H...ld" above
// "Completed."). Qt sizes a box by its text and leaves its caption less
// room than that, so the box is made at least as wide as the caption in the
// title-bar font, in bold as most title bars draw it, beside those four;
// never wider than the screen.
void KeepCaptionWhole(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    int width = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + 4 * bar;
    if (const QScreen* screen = box.screen()) {
        const QMargins margins = grid->contentsMargins();
        width = std::min(width, screen->availableGeometry().width() - margins.left() - margins.right());
    }
    // The box fixes its size from its layout's least size when it is shown,
    // so the width is an empty row of the layout. Added last: setting the
    // icon or the text lays the box out anew.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

class QtMessageService final : public IMessageService {
public:
    int ShowMessage(const std::string& text, const std::string& caption, UINT type) override {
        if (ui_detail::IModalDriver* harness = ui_detail::ModalDriver()) {
            // Under the test harness a real box would wait for nobody.
            harness->ReportProblem("message box without a script: \"" + text + "\"");
            switch (type & MB_TYPEMASK) {
            case MB_OK: return IDOK;
            case MB_YESNO: return IDNO;
            case MB_ABORTRETRYIGNORE: return IDABORT;
            default: return IDCANCEL;
            }
        }
        ui_detail::EnsureApplication();
        QMessageBox box(ActiveParent());
        box.setWindowTitle(ToQt(caption.empty() ? std::string("Error") : caption));
        box.setTextFormat(Qt::PlainText);  // a "<" in a path must not turn the text into markup
        box.setText(MessageText(text));
        switch (type & MB_ICONMASK) {
        case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        struct B { QMessageBox::StandardButton q; int id; };
        static const B ok[] = {{QMessageBox::Ok, IDOK}};
        static const B okCancel[] = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        static const B ari[] = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY},
                                {QMessageBox::Ignore, IDIGNORE}};
        static const B ync[] = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO},
                                {QMessageBox::Cancel, IDCANCEL}};
        static const B yn[] = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        static const B rc[] = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        const B* first = ok;
        int count = 1;
        switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: first = okCancel; count = 2; break;
        case MB_ABORTRETRYIGNORE: first = ari; count = 3; break;
        case MB_YESNOCANCEL: first = ync; count = 3; break;
        case MB_YESNO: first = yn; count = 2; break;
        case MB_RETRYCANCEL: first = rc; count = 2; break;
        default: break;
        }
        int defIndex = static_cast<int>((type & MB_DEFMASK) >> 8);
        if (defIndex >= count) defIndex = 0;
        QPushButton* escapeButton = nullptr;
        for (int i = 0; i < count; ++i) {
            QPushButton* b = box.addButton(first[i].q);
            if (i == defIndex) box.setDefaultButton(b);
            if (first[i].id == IDCANCEL || (count == 1 && first[i].id == IDOK)) escapeButton = b;
        }
        // Escape and the close button answer Cancel (or OK alone); boxes
        // without such a button cannot be closed that way, as on Windows.
        if (escapeButton) box.setEscapeButton(escapeButton);
        KeepCaptionWhole(box);
        while (true) {
            box.exec();
            QAbstractButton* clicked = box.clickedButton();
            if (!clicked && escapeButton) clicked = escapeButton;
            if (!clicked) continue;
            QMessageBox::StandardButton chosen = box.standardButton(clicked);
            for (int i = 0; i < count; ++i)
                if (first[i].q == chosen) return first[i].id;
        }
    }

    bool ChooseFile(const FileDialogRequest& r, std::string& path) override {
        if (ui_detail::IModalDriver* harness = ui_detail::ModalDriver()) {
            harness->ReportProblem("file picker without a script");
            return false;
        }
        ui_detail::EnsureApplication();
        QString start = ToQt(r.initialFolder);
        if (!r.fileName.empty()) {
            bool absolute = r.fileName.front() == '/';
            start = start.isEmpty() || absolute ? ToQt(r.fileName) : start + "/" + ToQt(r.fileName);
        }
        QFileDialog::Options options;
        if (!r.overwritePrompt) options |= QFileDialog::DontConfirmOverwrite;
        QString title = ToQt(r.title.empty() ? std::string(r.save ? "Save As" : "Open") : r.title);
        QString chosen = r.save ? QFileDialog::getSaveFileName(ActiveParent(), title, start, FilterToQt(r.filter), nullptr, options)
                                : QFileDialog::getOpenFileName(ActiveParent(), title, start, FilterToQt(r.filter), nullptr, options);
        if (chosen.isEmpty()) return false;
        if (r.save && !r.defaultExtension.empty() && QFileInfo(chosen).suffix().isEmpty())
            chosen += "." + ToQt(r.defaultExtension);
        path = chosen.toStdString();
        return true;
    }

    bool ChooseFolder(const std::string& title, const std::string& initialFolder, std::string& path) override {
        if (ui_detail::IModalDriver* harness = ui_detail::ModalDriver()) {
            harness->ReportProblem("folder picker without a script");
            return false;
        }
        ui_detail::EnsureApplication();
        QString chosen = QFileDialog::getExistingDirectory(ActiveParent(), ToQt(title), ToQt(initialFolder));
        if (chosen.isEmpty()) return false;
        path = chosen.toStdString();
        return true;
    }
};

}  // namespace

IMessageService& DefaultMessageService() {
    static QtMessageService service;
    return service;
}
