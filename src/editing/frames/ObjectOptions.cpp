/*
 * Builds the options part of an estate editor: the agent's contacts, the publication settings
 * (no-publish flag, multi-listing tick, promotion, partner sites and Excel template trees), the
 * openness levels and the agents given access. The constructor lays out captioned lines,
 * BindFields ties each control to its field and fill procedure and hooks the clicks, AfterLookups
 * puts a kAll item at the head of the access list, AfterLoad syncs its tick, and BeforePost strips
 * it from the stored ids. The multi-listing tick and the partner sites tree keep each other
 * consistent through ckPublish_MLSClick and tvPUBLISH_PARTNER_IDSChecked. A key filter on the
 * agent phone box blocks other characters, and phoneChanged cleans pasted text.
 */
#include "editing/frames/ObjectOptions.h"

#include "core/base/ReferenceIds.h"
#include "core/base/TextUtils.h"
#include "core/data/CurrentUser.h"
#include "core/data/ProgramSettings.h"
#include "core/data/ReferenceStrings.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldTexts.h"
#include "editing/base/EditDataObject.h"
#include "editing/base/EstateEditor.h"
#include "editing/base/ScrollNavigator.h"
#include "editing/frames/FrameBindings.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/ControlEvents.h"
#include "framework/edit/DVControlKinds.h"
#include "framework/edit/EditDataSet.h"
#include "framework/edit/EditWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTreeView>

#include <algorithm>

namespace {

// Caption of the head item that AfterLookups inserts into the access list with id 0; AccessChanged
// and the box's text treat item 0 as the all item only when its text equals this.
const QString kAll = QStringLiteral("Все");

// Minimum widths scale with the parent's factor, e.g. at 1.5 the 250 minimum becomes 375 pixels.
QLineEdit* newOptionsEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumWidth(int(250 * ScaleOf(parent)));
    return edit;
}

QComboBox* newOptionsCombo(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setMinimumWidth(int(200 * ScaleOf(parent)));
    return box;
}

// The trees show flat lists without scroll bars; fitTree sizes their lines to the node count
// instead.
QTreeView* newTree(QWidget* parent, const char* name) {
    auto* tree = new QTreeView(parent);
    tree->setObjectName(QLatin1String(name));
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    tree->setMinimumWidth(int(250 * ScaleOf(parent)));
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return tree;
}

// The "|"-separated ids of a value hold the id.
bool holdsId(const QString& value, qint64 id) {
    // Pieces are trimmed and compared as text, so "3| 12" holds 12 but "012" does not; an empty
    // value splits into one empty piece and answers false.
    const QString text = QString::number(id);
    for (const QString& piece : value.split(u'|'))
        if (piece.trimmed() == text)
            return true;
    return false;
}

bool isOne(const TDVControl* c) {
    // A null control counts as unset, and only the exact text "1" counts as set.
    return c && c->GetValue() == QLatin1String("1");
}

// The key a phone box takes: what builds a phone number, and the editing and clipboard keys.
bool phoneKeyAllowed(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty())
        return true; // arrows, Delete, Home ... are no characters
    // Only the first character of the key's text is checked.
    const QChar c = text.at(0);
    if (c.isDigit())
        return true;
    switch (c.unicode()) {
    // Enter, Escape, Backspace, Tab and newline pass, as do the control characters of the
    // clipboard keys and the punctuation of a written phone number.
    case '\r': case 0x1b: case '\b': case '\t': case '\n':
    case 0x03: case 0x16: case 0x18: // Ctrl+C, Ctrl+V, Ctrl+X
    case '(': case ')': case ',': case '-': case ' ': case '+':
        return true;
    default:
        // Any other character passes only when the key matches the platform's copy, paste or cut
        // sequence.
        return event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Paste) ||
               event->matches(QKeySequence::Cut);
    }
}

} // namespace

// Fills with the partner sites of the agency's location whose EXTRA[0] holds the data class
// between bars; after filling, a tree target gets each book entry whose VAL is "disable" disabled
// by id.
TFillProc TfrObjectOptions::PartnerSitesFill(DataClass dataClass) {
    return [dataClass](TFillTarget& target, TIdList* ids, int, quint8 mode) {
        // The bars keep classes apart: class 5 matches "|5|" inside "|3|5|" but not "|15|".
        const QString tag = QStringLiteral("|%1|").arg(dataClass);
        const int city = GetAgencyLocationId();
        References().FillWhere(target, ids, city, RefKind::PartnerSites, mode, rfNAME, rfID, 0, QString(), false,
                               false, [&tag](const TReferenceItem& e, const QString&) {
                                   return e.EXTRA[0].contains(tag);
                               });
        // Switched-off sites stay in sight but cannot be ticked.
        auto* tree = dynamic_cast<TTreeViewParam*>(&target);
        const TReference* book = References().GetReference(city, RefKind::PartnerSites);
        // Only a tree can disable items, so any other target ends here with the plain fill.
        if (!tree || !book)
            return;
        for (int i = 0; i < book->Count(); ++i)
            if (const TReferenceItem* e = book->GetItem(i); e->VAL == QLatin1String("disable"))
                tree->SetItemDisabled(true, e->ID);
    };
}

// The same data-class filter over the Excel templates, without disabling anything.
TFillProc TfrObjectOptions::ExcelTemplatesFill(DataClass dataClass) {
    return [dataClass](TFillTarget& target, TIdList* ids, int, quint8 mode) {
        const QString tag = QStringLiteral("|%1|").arg(dataClass);
        References().FillWhere(target, ids, GetAgencyLocationId(), RefKind::ExcelTemplates, mode, rfNAME, rfID, 0,
                               QString(), false, false, [&tag](const TReferenceItem& e, const QString&) {
                                   return e.EXTRA[0].contains(tag);
                               });
    };
}

TfrObjectOptions::TfrObjectOptions(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction)
    : TEditFrameEstate(panel, id, dataClass, transaction) {
    setObjectName(QStringLiteral("frObjectOptions"));
    // The multi-listing caption comes from the program settings and appears in both the
    // publication and the openness lines.
    const QString mls = TProgramSettings::MultiListingCaption;
    laAGENT_NAME = NewCaption(QStringLiteral("Имя агента:"), this, "laAGENT_NAME");
    edAGENT_NAME = newOptionsEdit(this, "edAGENT_NAME");
    AddEditLine(this, {laAGENT_NAME, edAGENT_NAME});
    laAGENT_PHONE = NewCaption(QStringLiteral("Контактный телефон агента:"), this, "laAGENT_PHONE");
    edAGENT_PHONE = newOptionsEdit(this, "edAGENT_PHONE");
    AddEditLine(this, {laAGENT_PHONE, edAGENT_PHONE});
    laAGENT_MAIL = NewCaption(QStringLiteral("Email агента:"), this, "laAGENT_MAIL");
    edAGENT_MAIL = newOptionsEdit(this, "edAGENT_MAIL");
    AddEditLine(this, {laAGENT_MAIL, edAGENT_MAIL});

    // Each heading line is registered with its group pointer, which BindFields then lists as a
    // field-less row.
    laPublication = AddHeadingLine(this, QStringLiteral("Публикация "), QStringLiteral("SG_PUBLICATION"), &SG_PUBLICATION);
    laPUBLISH_NOT = NewCaption(QStringLiteral("Запрет публикации:"), this, "laPUBLISH_NOT");
    ckPUBLISH_NOT = new QCheckBox(QStringLiteral("не размещать информацию в открытых источниках"), this);
    ckPUBLISH_NOT->setObjectName(QStringLiteral("ckPUBLISH_NOT"));
    AddEditLine(this, {laPUBLISH_NOT, ckPUBLISH_NOT});
    laPublish_MLS = NewCaption(mls + u':', this, "laPublish_MLS");
    ckPublish_MLS = new QCheckBox(QStringLiteral("показать Агентствам в ДВ"), this);
    ckPublish_MLS->setObjectName(QStringLiteral("ckPublish_MLS"));
    AddEditLine(this, {laPublish_MLS, ckPublish_MLS});
    laPromotion_Id = NewCaption(QStringLiteral("Выделение в рекламе:"), this, "laPromotion_Id");
    cbPromotion_Id = newOptionsCombo(this, "cbPromotion_Id");
    AddEditLine(this, {laPromotion_Id, cbPromotion_Id});
    laPUBLISH_PARTNER_IDS = NewCaption(QStringLiteral("Публиковать в рекламу:"), this, "laPUBLISH_PARTNER_IDS");
    laPUBLISH_PARTNER_IDS->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tvPUBLISH_PARTNER_IDS = newTree(this, "tvPUBLISH_PARTNER_IDS");
    pnPartners = AddEditLine(this, {laPUBLISH_PARTNER_IDS, tvPUBLISH_PARTNER_IDS});
    pnPartners->setObjectName(QStringLiteral("pnPartners"));
    laEXCEL_TEMPLATE_IDS = NewCaption(QStringLiteral("Выгружать в шаблоны Excel:"), this, "laEXCEL_TEMPLATE_IDS");
    laEXCEL_TEMPLATE_IDS->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tvEXCEL_TEMPLATE_IDS = newTree(this, "tvEXCEL_TEMPLATE_IDS");
    pnExcelTemplates = AddEditLine(this, {laEXCEL_TEMPLATE_IDS, tvEXCEL_TEMPLATE_IDS});
    pnExcelTemplates->setObjectName(QStringLiteral("pnExcelTemplates"));

    laPublicLevel = AddHeadingLine(this, QStringLiteral("Уровень открытости "), QStringLiteral("SG_PUBLIC_LEVEL"),
                                   &SG_PUBLIC_LEVEL);
    laPUBLIC_LEVEL_AGENT_ID = NewCaption(QStringLiteral("Для агентов компании:"), this, "laPUBLIC_LEVEL_AGENT_ID");
    cbpublic_level_agent_id = newOptionsCombo(this, "cbpublic_level_agent_id");
    AddEditLine(this, {laPUBLIC_LEVEL_AGENT_ID, cbpublic_level_agent_id});
    laPUBLIC_LEVEL_WEB_ID = NewCaption(QStringLiteral("В интернет:"), this, "laPUBLIC_LEVEL_WEB_ID");
    cbpublic_level_web_id = newOptionsCombo(this, "cbpublic_level_web_id");
    AddEditLine(this, {laPUBLIC_LEVEL_WEB_ID, cbpublic_level_web_id});
    laPUBLIC_LEVEL_MLS_ID = NewCaption(QStringLiteral("В ") + mls + u':', this, "laPUBLIC_LEVEL_MLS_ID");
    cbpublic_level_MLS_id = newOptionsCombo(this, "cbpublic_level_MLS_id");
    AddEditLine(this, {laPUBLIC_LEVEL_MLS_ID, cbpublic_level_MLS_id});

    laAccess = AddHeadingLine(this, QStringLiteral("Доступ к информации "), QStringLiteral("SG_ACCESS"), &SG_ACCESS);
    laACCESS_AGENT_IDS = NewCaption(QStringLiteral("Открыть клиентов и подробную информацию по объекту для:"), this,
                                    "laACCESS_AGENT_IDS");
    cbACCESS_AGENT_IDS = new TekCheckedComboBox(this);
    cbACCESS_AGENT_IDS->setObjectName(QStringLiteral("cbACCESS_AGENT_IDS"));
    cbACCESS_AGENT_IDS->setMinimumWidth(int(250 * ScaleOf(this)));
    // When the head item is kAll and ticked the box shows kAll alone instead of every agent's
    // name; otherwise the computed text stands.
    cbACCESS_AGENT_IDS->OnCalcText = [](TekCheckedComboBox* box, QString& text) {
        if (box->count() > 0 && box->itemText(0) == kAll && box->GetChecked(0))
            text = kAll;
    };
    AddGridLine(this, {{laACCESS_AGENT_IDS}, {cbACCESS_AGENT_IDS}});

    // The access caption sits in a grid line above its box, so it stays out of the caption
    // alignment.
    AlignCaptions({laAGENT_NAME, laAGENT_PHONE, laAGENT_MAIL, laPUBLISH_NOT, laPublish_MLS, laPromotion_Id,
                   laPUBLISH_PARTNER_IDS, laEXCEL_TEMPLATE_IDS, laPUBLIC_LEVEL_AGENT_ID, laPUBLIC_LEVEL_WEB_ID,
                   laPUBLIC_LEVEL_MLS_ID});
    // Routes the phone box's key presses through eventFilter below.
    edAGENT_PHONE->installEventFilter(this);
}

void TfrObjectOptions::BindFields() {
    using namespace FrameKinds;
    const DataClass dc = GetDataClass();
    TEditDataEstate& data = FrameEditData(this);
    // Ticking the no-publish flag re-runs UpdateControls, which enables or disables the
    // publication controls.
    SetControlHandler(ckPUBLISH_NOT, TControlEventKind::Click, [this](QObject*) { UpdateControls(); });
    SetControlHandler(ckPublish_MLS, TControlEventKind::Click, [this](QObject*) { ckPublish_MLSClick(); });
    SetControlHandler(edAGENT_PHONE, TControlEventKind::Change, [this](QObject*) { phoneChanged(); });
    SetControlHandler(cbACCESS_AGENT_IDS, TControlEventKind::Click,
                      [this](QObject*) { AccessChanged(cbACCESS_AGENT_IDS->currentIndex()); });
    BindFrameFields(
        data, dc,
        {
            {edAGENT_NAME, "AGENT_NAME", {}, CaptionOf(laAGENT_NAME)},
            {edAGENT_PHONE, "AGENT_PHONE", {}, CaptionOf(laAGENT_PHONE)},
            {edAGENT_MAIL, "AGENT_MAIL", {}, CaptionOf(laAGENT_MAIL)},
            {SG_PUBLICATION, QString()},
            {ckPUBLISH_NOT, "PUBLISH_NOT", {}, CaptionOf(laPUBLISH_NOT)},
            {ckPublish_MLS, "PUBLISH_MLS", {}, CaptionOf(laPublish_MLS), true, 0, true},
            {cbPromotion_Id, "PROMOTION_ID", TReferenceStrings::Generic(refkind::Promotion), CaptionOf(laPromotion_Id), false, 0,
             false, Offers},
            {tvPUBLISH_PARTNER_IDS, "PUBLISH_PARTNER_IDS", PartnerSitesFill(dc), CaptionOf(laPUBLISH_PARTNER_IDS)},
            {tvEXCEL_TEMPLATE_IDS, "EXCEL_TEMPLATE_IDS", ExcelTemplatesFill(dc), CaptionOf(laEXCEL_TEMPLATE_IDS),
             false, 0, false, Offers},
            {SG_PUBLIC_LEVEL, QString()},
            {cbpublic_level_agent_id, "PUBLIC_LEVEL_AGENT_ID", TReferenceStrings::PublicLevelsFill(dc),
             CaptionOf(laPUBLIC_LEVEL_AGENT_ID)},
            {cbpublic_level_web_id, "PUBLIC_LEVEL_WEB_ID", TReferenceStrings::PublicLevelsFill(dc),
             CaptionOf(laPUBLIC_LEVEL_WEB_ID)},
            {cbpublic_level_MLS_id, "PUBLIC_LEVEL_MLS_ID", TReferenceStrings::PublicLevelsFill(dc),
             CaptionOf(laPUBLIC_LEVEL_MLS_ID)},
            {SG_ACCESS, QString()},
            {cbACCESS_AGENT_IDS, "ACCESS_AGENT_IDS", &TReferenceStrings::FillAgents, CaptionOf(laACCESS_AGENT_IDS)},
        },
        ScaleOf(this));
    // The hook is set after binding because the tree's data control exists only then;
    // ckPublish_MLSClick detaches it while it adds the site itself.
    if (auto* tree = dynamic_cast<TDVTreeView*>(data.FindByControl(tvPUBLISH_PARTNER_IDS)))
        tree->Param->PreviousOnChecked = [this](TTreeViewNode*) { tvPUBLISH_PARTNER_IDSChecked(); };
}

void TfrObjectOptions::AddNavigatorNodes() {
    EstateEditor()->ScrollNavigator()->AddGroup(GroupContainer());
}

void TfrObjectOptions::fitTree(QTreeView* tree, TPanel* line, bool atLeastOne) {
    // The node count comes from the model only when it is a TTreeViewModel; any other model counts
    // as 0.
    int nodes = 0;
    if (auto* model = dynamic_cast<TTreeViewModel*>(tree->model()))
        nodes = model->NodeCount();
    // With atLeastOne an empty tree still keeps a one-row line, as the Excel templates do, while
    // an empty partners list shrinks to none.
    if (atLeastOne)
        nodes = std::max(nodes, 1);
    FitTreeLine(tree, line, nodes, 0);
}

void TfrObjectOptions::UpdateControls() {
    TEditDataEstate& data = FrameEditData(this);
    const bool publishNot = ckPUBLISH_NOT->isChecked();
    // The multi-listing tick needs publication allowed and an active sale or rent, i.e.
    // ACTIVE_SALE or ACTIVE_RENT equal to "1".
    const bool dealt = isOne(data.FindByField(QStringLiteral("ACTIVE_SALE"))) ||
                       isOne(data.FindByField(QStringLiteral("ACTIVE_RENT")));
    ckPublish_MLS->setEnabled(!publishNot && dealt);
    for (QWidget* w : {static_cast<QWidget*>(cbPromotion_Id), static_cast<QWidget*>(laPromotion_Id),
                       static_cast<QWidget*>(tvPUBLISH_PARTNER_IDS), static_cast<QWidget*>(laPUBLISH_PARTNER_IDS)})
        w->setEnabled(!publishNot);
    // The Excel templates follow the no-publish flag only in offer editors.
    if (EstateEditor()->IsOffer()) {
        tvEXCEL_TEMPLATE_IDS->setEnabled(!publishNot);
        laEXCEL_TEMPLATE_IDS->setEnabled(!publishNot);
    }
    fitTree(tvPUBLISH_PARTNER_IDS, pnPartners, false);
    fitTree(tvEXCEL_TEMPLATE_IDS, pnExcelTemplates, true);
    // The lines changed height: the group stacks them again.
    if (const TDVControl* sites = data.FindByControl(tvPUBLISH_PARTNER_IDS); sites && sites->SubGroup)
        data.UpdateGroup(GroupContainer());
}

void TfrObjectOptions::AfterLookups() {
    TEditDataEstate& data = FrameEditData(this);
    if (TDVControl* access = data.FindByControl(cbACCESS_AGENT_IDS)) {
        // The all item goes in at position 0 with id 0 once the agents are filled;
        // AccessChanged(1) then sets its tick from the agents' ticks.
        access->InsertLookupItem(kAll, 0, 0);
        AccessChanged(1);
    }
}

void TfrObjectOptions::AccessChanged(int position) {
    TekCheckedComboBox* box = cbACCESS_AGENT_IDS;
    // Without the head item there is nothing to keep in step.
    if (box->count() == 0 || box->itemText(0) != kAll)
        return;
    // Signals stay blocked so the SetChecked calls below raise no further clicks.
    const QSignalBlocker quiet(box);
    if (position == 0) {
        const bool all = box->GetChecked(0);
        for (int i = 1; i < box->count(); ++i)
            box->SetChecked(i, all);
        return;
    }
    // The head item is ticked only when at least one agent exists and every agent is ticked, e.g.
    // 3 agents with 2 ticked leave it unticked.
    bool all = box->count() > 1;
    for (int i = 1; i < box->count() && all; ++i)
        all = box->GetChecked(i);
    box->SetChecked(0, all);
}

void TfrObjectOptions::AfterLoad(TEditDataSet&) {
    TekCheckedComboBox* box = cbACCESS_AGENT_IDS;
    // Moving the current item to show the list's state is no change of the record.
    TDVControl* access = FrameEditData(this).FindByControl(box);
    // The modified flag is saved here and restored at the end.
    const bool modified = access && access->GetModified();
    // Index 1 makes AccessChanged recompute the head tick from the loaded agent ticks; the current
    // item then returns to the head.
    box->setCurrentIndex(box->count() > 1 ? 1 : -1);
    AccessChanged(box->currentIndex());
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    if (access)
        access->SetModified(modified);
    // Adverts show the agent's own contacts only at the agency's level 3.
    const bool own = GetAgencyShowLevel(CurrentUser().AgencyId) == 3;
    EnableChain(own, {edAGENT_NAME, laAGENT_NAME, edAGENT_PHONE, laAGENT_PHONE, edAGENT_MAIL, laAGENT_MAIL});
}

// Always answers true; the field is left alone when absent or null.
bool TfrObjectOptions::BeforePost() {
    TEditDataSet& ds = *FrameEditData(this).DataSet;
    const int i = ds.FieldIndex(QStringLiteral("ACCESS_AGENT_IDS"));
    if (i < 0 || ds.IsNull(i))
        return true;
    const QString ids = ds.AsString(i);
    // When ticked, the head item's id 0 leads the stored list and is cut with its bar, e.g.
    // "0|7|9" becomes "7|9".
    if (ids.startsWith(u'0'))
        ds.SetValue(i, ids.mid(2));
    return true;
}

void TfrObjectOptions::ckPublish_MLSClick() {
    // Unticking changes nothing in the sites.
    if (!ckPublish_MLS->isChecked())
        return;
    auto* partners = dynamic_cast<TDVTreeView*>(FrameEditData(this).FindByControl(tvPUBLISH_PARTNER_IDS));
    if (!partners)
        return;
    const QString value = partners->GetValue();
    // The site is already listed, so there is nothing to add.
    if (holdsId(value, kMultiListingSite))
        return;
    // The sites' own rule must not answer the tick it is given here.
    auto handler = std::move(partners->Param->PreviousOnChecked);
    partners->Param->PreviousOnChecked = nullptr;
    // The site id is appended, e.g. "4" becomes "4|" plus the id, and an empty value becomes the
    // id alone; the hook is detached during SetValue and restored right after.
    partners->SetValue(value.isEmpty() ? QString::number(kMultiListingSite)
                                       : value + u'|' + QString::number(kMultiListingSite));
    partners->Param->PreviousOnChecked = std::move(handler);
}

void TfrObjectOptions::tvPUBLISH_PARTNER_IDSChecked() {
    TEditDataEstate& data = FrameEditData(this);
    const TDVControl* partners = data.FindByControl(tvPUBLISH_PARTNER_IDS);
    // Acts only when the multi-listing site has left the list while the multi-listing tick is on.
    if (!partners || holdsId(partners->GetValue(), kMultiListingSite) || !ckPublish_MLS->isChecked())
        return;
    if (TDVControl* mls = data.FindByControl(ckPublish_MLS))
        mls->SetValue(QStringLiteral("0"));
}

bool TfrObjectOptions::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edAGENT_PHONE && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Returning true swallows the key, so disallowed characters never reach the box.
        if (!phoneKeyAllowed(key))
            return true;
        if (key->matches(QKeySequence::Paste))
            m_phonePasted = true;
    }
    // Every other event and every allowed key go on to the base filter.
    return TEditFrameEstate::eventFilter(watched, event);
}

void TfrObjectOptions::phoneChanged() {
    // Typed keys are already filtered, so only a change after a paste is cleaned.
    if (!m_phonePasted)
        return;
    // The flag is cleared before setText, so the change that setText raises returns at once.
    m_phonePasted = false;
    const QString clean = FilterPhoneChars(edAGENT_PHONE->text());
    if (clean != edAGENT_PHONE->text())
        edAGENT_PHONE->setText(clean);
}
