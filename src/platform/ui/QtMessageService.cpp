// The default message service: real Qt message boxes and pickers.
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>

#include "platform/ui/MessageService.h"

namespace {

QString ToQt(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||" -> "Text Files (*.txt);;All Files (*.*)"
QString FilterToQt(const std::string& filter) {
    QStringList parts = ToQt(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        out << parts[i];
    }
    return out.join(";;");
}

class QtMessageService final : public IMessageService {
public:
    int ShowMessage(const std::string& text, const std::string& caption, UINT type) override {
        QMessageBox box;
        box.setWindowTitle(ToQt(caption));
        box.setText(ToQt(text));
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
        for (int i = 0; i < count; ++i) {
            QPushButton* b = box.addButton(first[i].q);
            if (i == defIndex) box.setDefaultButton(b);
        }
        box.exec();
        QMessageBox::StandardButton chosen = box.standardButton(box.clickedButton());
        for (int i = 0; i < count; ++i)
            if (first[i].q == chosen) return first[i].id;
        // Closed without a button: the cancel answer where there is one.
        return count == 1 ? IDOK : ((type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL);
    }

    bool ChooseFile(const FileDialogRequest& r, std::string& path) override {
        QString start = ToQt(r.initialFolder);
        if (!r.fileName.empty()) start = start.isEmpty() ? ToQt(r.fileName) : start + "/" + ToQt(r.fileName);
        QFileDialog::Options options;
        if (!r.overwritePrompt) options |= QFileDialog::DontConfirmOverwrite;
        QString chosen = r.save ? QFileDialog::getSaveFileName(nullptr, ToQt(r.title), start, FilterToQt(r.filter), nullptr, options)
                                : QFileDialog::getOpenFileName(nullptr, ToQt(r.title), start, FilterToQt(r.filter), nullptr, options);
        if (chosen.isEmpty()) return false;
        if (r.save && !r.defaultExtension.empty() && QFileInfo(chosen).suffix().isEmpty())
            chosen += "." + ToQt(r.defaultExtension);
        path = chosen.toStdString();
        return true;
    }

    bool ChooseFolder(const std::string& title, const std::string& initialFolder, std::string& path) override {
        QString chosen = QFileDialog::getExistingDirectory(nullptr, ToQt(title), ToQt(initialFolder));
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
