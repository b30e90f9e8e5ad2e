#pragma once

#include "core/ui/DVForm.h"
#include "settings/ConfigParam.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TDM;
class TekCheckedComboBox;
class TPublicLevelList;

// The settings dialog "Настройки": the user's defaults, the agency's settings (sent to the
// server), the openness levels and this installation's network settings, one page per node
// of the page tree. Network-only, or for a user not bound to this computer, it shows the
// network page alone.
class TfmConfig : public TParentedForm {
    Q_OBJECT
public:
    TfmConfig(QWidget* owner, TDM& dm, bool networkOnly);
    ~TfmConfig() override;

    bool Restricted() const { return m_restricted; }
    TConfigParamList& Params() { return *m_params; }
    TConfigNavigator& Navigator() { return *m_navigator; }
    const QImage& WatermarkPicture() const { return m_watermark; }
    // Builds the page tree and the bindings and loads them (once; also when shown). False
    // after the generic error box when the load failed.
    bool Prepare();

    // Seams of the network page and the watermark page: the environment that the proxy
    // import reads, the folder and file choosers.
    std::function<QString(const char* name)> environment;
    std::function<QString(QWidget* owner)> chooseFolder;
    std::function<QString(QWidget* owner)> choosePictureFile;
    // How the level editor and the default-field chooser open (tests answer them).
    std::function<bool(QWidget* owner, qint64& id, const QString& name, int dataClass, bool editable, bool copy)>
        levelEditor;
    std::function<bool(QWidget* owner, int dataClass, QString& text)> defaultFieldsEditor;

    QTreeWidget* tvConfigNavigator = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btApply = nullptr;

    // Pages.
    QWidget* pnCommon = nullptr;
    QWidget* pnUnits = nullptr;
    QWidget* pnLocation = nullptr;
    QWidget* pnPublish = nullptr;
    QWidget* pnEditDefault = nullptr;
    QWidget* pnWatermark = nullptr;
    QWidget* pnExpositionFlat = nullptr;
    QWidget* pnExpositionHouse = nullptr;
    QWidget* pnExpositionGarage = nullptr;
    QWidget* pnExpositionLand = nullptr;
    QWidget* pnExpositionCommerce = nullptr;
    QWidget* pnConfigPublicLevel = nullptr;
    QWidget* pnDefaultPublicLevelFLAT = nullptr;
    QWidget* pnDefaultPublicLevelHOUSE = nullptr;
    QWidget* pnDefaultPublicLevelGARAGE = nullptr;
    QWidget* pnDefaultPublicLevelLAND = nullptr;
    QWidget* pnDefaultPublicLevelCommerce = nullptr;
    QWidget* pnNet = nullptr;
    QWidget* pnPBX = nullptr;

    // Основные.
    QGroupBox* gbCommon = nullptr;
    QCheckBox* ckCHECK_EXPOSITION = nullptr;
    QCheckBox* ckSHOW_IN_VIEW_FILTER = nullptr;
    QCheckBox* ckSHOW_OBJECT_CONTACT = nullptr;
    QCheckBox* ckEXPORT_CONTACT = nullptr;
    QCheckBox* ckAUTO_PCLINK = nullptr;
    TekCheckedComboBox* cbOBJECT_ACCESS_AGENT_IDS = nullptr;
    TekCheckedComboBox* cbDEMAND_ACCESS_AGENT_IDS = nullptr;
    QCheckBox* ckAPPLY_OBJECT_ACCESS_AGENT_IDS = nullptr;
    QCheckBox* ckAPPLY_DEMAND_ACCESS_AGENT_IDS = nullptr;
    QCheckBox* ckSET_OBJECT_ACCESS_AGENT_IDS = nullptr;
    QCheckBox* ckSET_DEMAND_ACCESS_AGENT_IDS = nullptr;
    QRadioButton* rbSection1 = nullptr;
    QRadioButton* rbSection2 = nullptr;
    QRadioButton* rbSection3 = nullptr;
    // Единицы измерения.
    QTreeView* tvCurrency_Id = nullptr;
    QTreeView* tvLiving_Rent_Period_Id = nullptr;
    QTreeView* tvCommerce_Rent_Period_Id = nullptr;
    QTreeView* tvSquare_Ground_Unit_id = nullptr;
    // Местоположение.
    QComboBox* cbRegion_Id = nullptr;
    QComboBox* cbSubRegion_Id = nullptr;
    QComboBox* cbCity_Id = nullptr;
    // Публикация.
    QGroupBox* gbPublish = nullptr;
    QTreeView* tvPUBLISH_PARTNER_IDS = nullptr;
    // Поля по умолчанию: DataClass 1..10 -> hidden edit and its button.
    QMap<int, QLineEdit*> edDefaultFields;
    QMap<int, QPushButton*> btEditDefault;
    // Водяные знаки.
    QCheckBox* ckUseWatermark = nullptr;
    QPushButton* btLoadWaterMark = nullptr;
    QLabel* laOpacity = nullptr;
    QSlider* trOpacity = nullptr;
    QCheckBox* ckTransparentBackground = nullptr;
    QLabel* laPosition = nullptr;
    QPushButton* btLeftTop = nullptr;
    QPushButton* btRightTop = nullptr;
    QPushButton* btCenter = nullptr;
    QPushButton* btLeftBottom = nullptr;
    QPushButton* btRightBottom = nullptr;
    QLabel* imPreview = nullptr;
    // Сроки актуальности: "<TABLE>_SALE" / "<TABLE>_RENT" -> spin edit.
    QMap<QString, QSpinBox*> edExposition;
    // Уровни открытости.
    QGroupBox* gbConfigPublicLevel = nullptr;
    QTreeWidget* gdConfigPublicLevelObject = nullptr;
    QTreeWidget* gdConfigPublicLevelDemand = nullptr;
    // "<TABLE>_AGENT" / "_WEB" / "_MLS" -> combo box.
    QMap<QString, QComboBox*> cbPL;
    QList<QLabel*> laMultiListing;
    // Настройки сети.
    QFrame* pnWarning = nullptr;
    QLineEdit* edProxy_Host = nullptr;
    QLineEdit* edProxy_Port = nullptr;
    QLineEdit* edProxy_Username = nullptr;
    QLineEdit* edProxy_Password = nullptr;
    QPushButton* btGetProxyFromReestr = nullptr;
    QGroupBox* gbDirectories = nullptr;
    QLineEdit* edDirectories_Documents = nullptr;
    QPushButton* btDirectories = nullptr;
    QCheckBox* ckDirectories_Default = nullptr;
    QCheckBox* ckInternet_Slow = nullptr;
    // Облачная АТС.
    QComboBox* cbPBXBrand = nullptr;
    QLabel* laPBXURL = nullptr;
    QLineEdit* edPBXURL = nullptr;
    QLabel* laPBXToken = nullptr;
    QLineEdit* edPBXToken = nullptr;

public slots:
    void btOkClick();
    void btApplyClick();
    void btGetProxyFromReestrClick();
    void btLoadWaterMarkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fitPages();
    QWidget* m_pagesHost = nullptr;
    void buildPages(QVBoxLayout* pages);
    QWidget* page(QVBoxLayout* pages, const QString& name, int helpContext);
    void buildTree();
    void addBindings();
    bool save();
    void afterRefill();
    bool afterLoad();
    bool beforeSave();
    bool afterSave();

    void accessClicked(TekCheckedComboBox* box);
    void tickAll(TekCheckedComboBox* box);
    void fillLocations(int regionId);
    void loadCityBindings();
    void regionChanged();
    void subRegionChanged();
    void cityChanged();
    void rebuildPublishTree();
    void showLevelPage(QTreeWidgetItem* node);
    void levelAction(bool demand, int action);
    void editDefaultFields(int dataClass);
    void useWatermarkClicked();
    void setPosition(int h, int v);
    void showPosition();
    void updateWatermark();
    void updatePbx();
    bool moveDocuments(const QString& from, const QString& to);

    TDM& m_dm;
    bool m_networkOnly;
    bool m_restricted;
    bool m_admin;
    bool m_prepared = false;
    std::unique_ptr<TConfigParamList> m_params;
    std::unique_ptr<TConfigNavigator> m_navigator;
    std::unique_ptr<TPublicLevelList> m_objectLevels;
    std::unique_ptr<TPublicLevelList> m_demandLevels;
    int m_levelKind = 0; // 0..4: flats, houses, garages, land, commerce
    QImage m_examplePhoto;
    QImage m_watermark;
    bool m_pictureChanged = false;
    bool m_currencyChanged = false;
    bool m_objectAccessChanged = false;
    bool m_demandAccessChanged = false;
    bool m_objectAllTicked = false;
    bool m_demandAllTicked = false;
    bool m_documentsChanged = false;
    QString m_oldDocuments;
    QString m_oldDirectoriesDefault;
    QTreeWidgetItem* m_publishNode = nullptr;
    int m_hAlign = -1; // binding positions of the alignments
    int m_vAlign = -1;
    qint64 m_regionId = 0;
    qint64 m_subRegionId = 0;
    qint64 m_cityId = 0;
};

// Shows the dialog modally; true when it was closed with "OK".
bool ShowSettingsDialog(QWidget* owner, bool networkOnly);

// The host and port of the environment's proxy variables (https_proxy, http_proxy,
// all_proxy, either case); false when none is set. portValid is false when the text after
// the host's ":" is no number (the port is then left as it was).
bool ProxyFromEnvironment(const std::function<QString(const char*)>& environment, QString& host, int& port,
                          bool& portValid);
