/*
 * Checks what PlugEditingIntoCore installs into the core: the main and object-list service hooks,
 * the form factories that choose between an editor and a card by rights, and the builder of the
 * cloud PBX provider. The fixture gives the form manager a window holding its search field, count
 * label and toolbar. Its scoped members put the core's services and factories back when the
 * fixture goes.
 */
#include "EditingFixture.h"

#include "support/LoopbackServer.h"

#include "core/ui/FormManager.h"
#include "core/ui/MainServices.h"
#include "editing/PlugEditing.h"
#include "editing/phones/CloudPbx.h"
#include "framework/objects/ObjectServices.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QWidget>

using namespace edtest;

namespace {

class PlugEditingTest : public EditingTest {
protected:
    // The manager is destroyed before the base fixture tears down, while the window and its
    // children still exist.
    void TearDown() override {
        manager.reset();
        EditingTest::TearDown();
    }

    QWidget window;
    QLineEdit* search = new QLineEdit(&window);
    QLabel* count = new QLabel(&window);
    QToolBar* toolbar = new QToolBar(&window);
    std::unique_ptr<TFormManager> manager;
    TScopedMainServices scopedMainServices;
    TScopedFormFactories scopedFormFactories;
    TScopedObjectListServices scopedObjectListServices;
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
    // Only the two create hooks are replaced with recorders. The edit and rights checks stay as
    // the plug installed them, so they alone choose between card and editor.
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

    // Class 3 is the flats. kFlat2 belongs to another agent and gets a card; kFlat1 is the user's
    // own and gets its editor, in call order.
    manager->OpenEditForm(nullptr, 3, kFlat2, false);
    manager->OpenEditForm(nullptr, 3, kFlat1, false);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("card 3/%1").arg(kFlat2), QStringLiteral("edit 3/%1").arg(kFlat1)}));
}

// The main window's rebuild of the PBX provider takes the agency's brand, address and token
// and the user's corporate number; the provider then calls through that address.
TEST_F(PlugEditingTest, TheMainWindowsRebuildMakesTheAgencysPbxProvider) {
    dvtest::LoopbackServer pbx;
    pbx.setHandler([](const dvtest::LoopbackServer::Request&) { return dvtest::LoopbackServer::Response{}; });
    const TAgencySettings saved = AgencySettings();
    AgencySettings().PbxBrandId = 2;
    AgencySettings().PbxUrl = pbx.baseUrl() + QStringLiteral("/call");
    AgencySettings().PbxToken = QStringLiteral("agency-token");
    CurrentUser().PbxAbonent = QStringLiteral("321");
    PlugEditingIntoCore();
    ASSERT_TRUE(MainServices().CreateCloudPbx);
    // The arguments are empty, so the brand, address and token must come from the agency settings
    // and the number from the user.
    MainServices().CreateCloudPbx(QString(), 0, QString(), QString());
    // The settings are restored before the call. The request still carries the token, which shows
    // the provider kept what it read when it was created.
    AgencySettings() = saved;
    EXPECT_EQ(CloudPbx()->ClassName(), QStringLiteral("TCloudPBXMegafon"));
    CloudPbx()->Call(QStringLiteral("9031234567"));
    EXPECT_EQ(CloudPbx()->GetState(), 0) << CloudPbx()->GetStateText().toStdString();
    ASSERT_EQ(pbx.requests().size(), 1);
    EXPECT_EQ(pbx.requests()[0].params.value(QStringLiteral("user")), QStringLiteral("321"));
    EXPECT_EQ(pbx.requests()[0].params.value(QStringLiteral("token")), QStringLiteral("agency-token"));
    // Releases the global provider so that later tests start without one.
    FreeCloudPbx();
}
