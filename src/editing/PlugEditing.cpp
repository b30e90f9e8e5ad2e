#include "editing/PlugEditing.h"
#include "editing/RecordEditing.h"

#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/ui/FormManager.h"
#include "core/ui/MainServices.h"
#include "editing/base/ObjectRights.h"
#include "editing/base/RightsDialogs.h"
#include "editing/base/ViewObjectComment.h"
#include "editing/phones/CheckExposition.h"
#include "editing/phones/CheckObjectNotice.h"
#include "editing/phones/CloudPbx.h"
#include "editing/phones/SearchPhone.h"
#include "framework/objects/ObjectServices.h"

#include <QCoreApplication>

// Each block copies a service table, sets some of its members and stores it back; members not set
// here keep what they held.
void PlugEditingIntoCore() {
    TMainServices main = MainServices();
    main.ClearChangeRights = ClearChangeRights;
    main.ShowObjectComments = ShowObjectComments;
    // Mode 1 is the start-up's check, which asks whether to run it again.
    main.ShowCheckExposition = [](QWidget* mainWindow, int mode) { ShowCheckExposition(mainWindow, mode == 1); };
    main.ShowRentEndNotices = ShowRentEndNotices;
    main.ShowAgreementEndNotices = ShowAgreementEndNotices;
    main.ShowSearchPhone = ShowSearchPhone;
    main.CreateCloudPbx = [](const QString& host, int port, const QString& userName, const QString& password) {
        // The settings and the current user are read on each call, so a later change of settings
        // applies at the next creation.
        const TAgencySettings& agency = AgencySettings();
        const TProgramSettings& program = ProgramSettings();
        CreateCloudPbx(agency.PbxBrandId, agency.PbxUrl, agency.PbxToken,
                       MakeProxyConfig(host, port, userName, password), CurrentUser().PbxAbonent,
                       program.ConnectTimeOut, program.ReadTimeOut);
    };
    // The provider and its transport go with the application, once however often this runs.
    if (QCoreApplication* app = QCoreApplication::instance();
        app && !app->property("dvCloudPbxFreedAtExit").toBool()) {
        // The flag on the application keeps repeated calls from connecting a second aboutToQuit
        // handler.
        app->setProperty("dvCloudPbxFreedAtExit", true);
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { FreeCloudPbx(); });
    }
    SetMainServices(std::move(main));

    TObjectListServices lists = ObjectListServices();
    // A selection may hold records of several agents: nobody is left out.
    lists.ChooseRightsRecipient = [](QWidget* owner, DataClass dataClass) {
        // Passes 0 for the agent and forwards the data class unchanged.
        return ChooseRightsRecipient(owner, 0, dataClass);
    };
    SetObjectListServices(std::move(lists));

    TFormFactories factories = FormFactories();
    // The rights checks the window manager runs before opening an editor.
    factories.ObjectAllowEdit = ObjectAllowDirectEdit;
    factories.ObjectAllowChangeRight = ObjectAllowChangeRight;
    SetFormFactories(std::move(factories));

    // Runs only after the factories are stored, because it reads them and wraps their
    // CreateEditForm; if it ran earlier, the store above would overwrite its wrapper.
    RegisterRecordEditing();
}
