#include "EditingFixture.h"

#include "core/ui/FormManager.h"
#include "core/ui/MainServices.h"
#include "editing/PlugEditing.h"
#include "framework/objects/ObjectServices.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QWidget>

using namespace edtest;

namespace {

class PlugEditingTest : public EditingTest {
protected:
    void TearDown() override {
        manager.reset();
        SetFormFactories({});
        SetMainServices({});
        SetObjectListServices({});
        EditingTest::TearDown();
    }

    QWidget window;
    QLineEdit* search = new QLineEdit(&window);
    QLabel* count = new QLabel(&window);
    QToolBar* toolbar = new QToolBar(&window);
    std::unique_ptr<TFormManager> manager;
};

} // namespace

// Record editing alone (no object lists) answers the window manager's question about rights:
// another agent's flat opens as a card, the user's own in its editor.
TEST_F(PlugEditingTest, WithoutObjectListsTheRightsStillDecideBetweenEditorAndCard) {
    PlugEditingIntoCore();
    EXPECT_TRUE(MainServices().ClearChangeRights);
    EXPECT_TRUE(MainServices().ShowObjectComments);
    EXPECT_TRUE(ObjectListServices().ChooseRightsRecipient);
    QStringList asked;
    TFormFactories f = FormFactories();
    ASSERT_TRUE(f.ObjectAllowEdit && f.ObjectAllowChangeRight);
    f.CreateEditForm = [&](TFormManager&, DataClass dc, bool, DataClass, qint64, qint64 id) -> TEditFormBase* {
        asked << QStringLiteral("edit %1/%2").arg(dc).arg(id);
        return nullptr;
    };
    f.CreateCardForm = [&](TFormManager&, DataClass dc, qint64 id) -> TCardFormBase* {
        asked << QStringLiteral("card %1/%2").arg(dc).arg(id);
        return nullptr;
    };
    SetFormFactories(f);
    manager = std::make_unique<TFormManager>(&window, search, count, nullptr, toolbar);

    manager->OpenEditForm(nullptr, 3, kFlat2, false);
    manager->OpenEditForm(nullptr, 3, kFlat1, false);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("card 3/%1").arg(kFlat2), QStringLiteral("edit 3/%1").arg(kFlat1)}));
}
