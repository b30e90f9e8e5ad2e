#pragma once

// Which fields of another agent's estate record the current user sees: the record's
// openness levels decide, unless the user stands close enough to the record to see all.

#include <QString>

#include <memory>

class TPublicLevel;

// What the decision needs of one record.
class TObjectBaseInfo {
public:
    TObjectBaseInfo(quint8 dataClass, int agencyId, int filialId, int agentId, const QString& accessAgentIds,
                    qint64 agentLevelId, qint64 mlsLevelId);

    quint8 DataClass() const { return m_dataClass; }
    int AgencyId() const { return m_agencyId; }
    int FilialId() const { return m_filialId; }
    int AgentId() const { return m_agentId; }
    // The ids given access, enclosed in "|": "|12|15|".
    const QString& AccessList() const { return m_accessList; }

    bool IsOwnAdvert() const;
    bool IsCompany() const;
    bool IsContact() const;
    // The level for users of the record's own agency, or the multi-listing level for others.
    qint64 GetPublicLevelId(int agencyId) const;

private:
    quint8 m_dataClass;
    int m_agencyId;
    int m_filialId;
    int m_agentId;
    QString m_accessList;
    qint64 m_agentLevelId;
    qint64 m_mlsLevelId;
};

// How the current user stands to a record (read at every call).
class TUserToObjectRelation {
public:
    bool IsAgencyBoss(const TObjectBaseInfo& info) const;
    bool IsFilialBoss(const TObjectBaseInfo& info) const;
    bool IsAgent(const TObjectBaseInfo& info) const;
    bool HasAccess(const TObjectBaseInfo& info) const;
};

class TObjectFieldVisibility {
public:
    TObjectFieldVisibility();
    ~TObjectFieldVisibility();

    // Replaces the record the decisions are about (once per database row).
    void SetBaseInfo(quint8 dataClass, int agencyId, int filialId, int agentId, const QString& accessAgentIds,
                     qint64 agentLevelId, qint64 mlsLevelId);
    // EInvalidOperation without a record or for a contact record.
    bool IsFieldVisible(const QString& fieldName) const;
    bool HasFullAccess() const;
    // Every field is visible: full access to a record that is not a contact.
    bool SeesAll() const;
    // The level that applies to the current user; nullptr when the record names no known
    // level. EAccessViolation when the program has no openness levels.
    const TPublicLevel* GetPublicLevel() const;

private:
    const TObjectBaseInfo& baseInfo() const;

    std::unique_ptr<TUserToObjectRelation> m_relation;
    std::unique_ptr<TObjectBaseInfo> m_baseInfo;
};
