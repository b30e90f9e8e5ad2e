#pragma once

#include "core/base/ReferenceIds.h"
#include "editing/base/EditFrame.h"
#include "framework/edit/DVControl.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeView;
class TekCheckedComboBox;
class TPanel;

// The publication and access part of every estate editor: the agent's contacts of the adverts,
// the ban on publication, the multilisting mark tied to partner site 1663, the promotion, the
// partner sites and Excel templates, the openness levels and the agents who may see the
// record's clients.
class TfrObjectOptions : public TEditFrameEstate {
    Q_OBJECT
public:
    // The partner site that stands for the multilisting.
    static constexpr qint64 kMultiListingSite = refid::MultiListing;

    TfrObjectOptions(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction);

    void BindFields() override;
    void AddNavigatorNodes() override;
    void UpdateControls() override;
    void AfterLookups() override;
    void AfterLoad(TEditDataSet& record) override;
    bool BeforePost() override;

    // The partner sites of kind 114 that take the data class, the "disable" ones listed but not
    // tickable; the Excel templates of kind 1008 that take it.
    static TFillProc PartnerSitesFill(DataClass dataClass);
    static TFillProc ExcelTemplatesFill(DataClass dataClass);

    // The handlers of the form.
    void ckPublish_MLSClick();
    void tvPUBLISH_PARTNER_IDSChecked();
    // The change rule of the access list after a click on the item of that position.
    void AccessChanged(int position);

    QLabel* laAGENT_NAME;
    QLineEdit* edAGENT_NAME;
    QLabel* laAGENT_PHONE;
    QLineEdit* edAGENT_PHONE;
    QLabel* laAGENT_MAIL;
    QLineEdit* edAGENT_MAIL;
    QLabel* laPublication;
    QLabel* SG_PUBLICATION;
    QLabel* laPUBLISH_NOT;
    QCheckBox* ckPUBLISH_NOT;
    QLabel* laPublish_MLS;
    QCheckBox* ckPublish_MLS;
    QLabel* laPromotion_Id;
    QComboBox* cbPromotion_Id;
    QLabel* laPUBLISH_PARTNER_IDS;
    QTreeView* tvPUBLISH_PARTNER_IDS;
    TPanel* pnPartners;
    QLabel* laEXCEL_TEMPLATE_IDS;
    QTreeView* tvEXCEL_TEMPLATE_IDS;
    TPanel* pnExcelTemplates;
    QLabel* laPublicLevel;
    QLabel* SG_PUBLIC_LEVEL;
    QLabel* laPUBLIC_LEVEL_AGENT_ID;
    QComboBox* cbpublic_level_agent_id;
    QLabel* laPUBLIC_LEVEL_WEB_ID;
    QComboBox* cbpublic_level_web_id;
    QLabel* laPUBLIC_LEVEL_MLS_ID;
    QComboBox* cbpublic_level_MLS_id;
    QLabel* laAccess;
    QLabel* SG_ACCESS;
    QLabel* laACCESS_AGENT_IDS;
    TekCheckedComboBox* cbACCESS_AGENT_IDS;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void phoneChanged();
    void fitTree(QTreeView* tree, TPanel* line, bool atLeastOne);

    // Text was pasted into the phone box; its next change is cleaned.
    bool m_phonePasted = false;
    bool m_settingPartners = false;
};
