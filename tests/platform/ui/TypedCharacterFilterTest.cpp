// The filter of typed characters against windows that are not the program's
// dialogs: a message box or picker is owned by the dialog that opened it,
// yet its own fields take what is typed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/ui/Controls.h"
#include "platform/ui/DialogTester.h"
#include "platform/ui/TypedCharacterFilter.h"

namespace typed_character_filter_test {
namespace {

class CLetterList : public CDialog {
public:
    enum : UINT { kList = 2001 };
    CLetterList() : CDialog(kTemplate) {}

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        auto* list = static_cast<CListBox*>(GetDlgItem(kList));
        for (const char* name : {"alpha", "bravo", "charlie"}) list->AddString(name);
        list->SetCurSel(0);
        return TRUE;
    }

private:
    static const DialogTemplate kTemplate;
};
const DialogTemplate CLetterList::kTemplate = {
    "IDD_LETTER_LIST", 903, 120, 80, "Letters", {"MS Shell Dlg", 8},
    {{kList, DlgCtl::ListBox, "", 7, 7, 106, 50, WS_TABSTOP},
     {IDCANCEL, DlgCtl::PushButton, "Close", 63, 60, 50, 14, WS_TABSTOP}}};

TEST(TypedCharacterFilter, AWindowOwnedByAProgramDialogTakesTypedCharacters) {
    const TypedCharacterFilter filter;
    CLetterList dlg;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        // The filter holds in the program's own list.
        EXPECT_TRUE(t.PressKeys(CLetterList::kList, "c"));
        EXPECT_EQ(t.Selection(CLetterList::kList), 0);

        // A file name field in a window the dialog owns, as a picker is.
        QWidget* owner = QApplication::activeModalWidget();
        ASSERT_NE(owner, nullptr);
        QDialog picker(owner);
        auto* name = new QLineEdit(&picker);
        (new QVBoxLayout(&picker))->addWidget(name);
        picker.show();
        QApplication::setActiveWindow(&picker);
        name->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), name);
        for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_C, Qt::NoModifier, "c");
            QApplication::sendEvent(name, &key);
        }
        EXPECT_EQ(name->text().toStdString(), "c");
        picker.hide();
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_TRUE(DialogTester::TakeProblems().empty());
}

}  // namespace

}  // namespace typed_character_filter_test
