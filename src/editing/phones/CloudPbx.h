#pragma once

#include "platform/HttpClient.h"

#include <QString>
#include <QStringList>

class QWidget;

// The workstation's proxy for the PBX requests; an empty host connects directly.
struct TProxyConfig {
    QString Host;
    int Port = 0;
    QString UserName;
    QString Password;
};
TProxyConfig MakeProxyConfig(const QString& host, int port, const QString& userName, const QString& password);

// The way click-to-call requests leave the program.
class TPBXTransmitter {
public:
    virtual ~TPBXTransmitter() = default;
    virtual void ClearHeaders() = 0;
    // One "Name: value" text.
    virtual void AddHeader(const QString& header) = 0;
    // Posts the fields as a URL-encoded form; false with LastError when the request failed.
    virtual bool Post(const QString& url, const THttpFields& params) = 0;

    QString LastError;
};

// HTTP/1.0 with "Connection: close" through the project's client. The token travels only
// over https (plain http only to this computer), and a redirect may lead only to the same
// scheme, host and port, so a header or form with the token never reaches another host.
class THTTPTransmitter : public TPBXTransmitter {
public:
    // Time-outs in milliseconds (the ini's Web section).
    THTTPTransmitter(const TProxyConfig& proxy, int connectTimeOut, int readTimeOut);

    void ClearHeaders() override { m_headers.clear(); }
    void AddHeader(const QString& header) override { m_headers << header; }
    bool Post(const QString& url, const THttpFields& params) override;

    // Whether a request with a secret may go to the address.
    static bool SecureUrl(const QUrl& url);

private:
    TProxyConfig m_proxy;
    int m_connectTimeOut;
    int m_readTimeOut;
    QStringList m_headers;
};

// The agency's cloud PBX. States: 0 the call was placed, 1 not configured (nothing sent),
// 2 the request failed.
class TCloudPBX {
public:
    enum : quint8 { StateOk = 0, StateNotConfigured = 1, StateFailed = 2 };

    virtual ~TCloudPBX() = default;
    virtual quint8 GetState() const = 0;
    virtual QString GetStateText() const = 0;
    // Asks the PBX to ring the user's extension and then the ten-digit national number;
    // blocks its caller (with a busy cursor) until the request is done.
    virtual void Call(const QString& phone) = 0;
    virtual bool UsesUrl() const = 0;
    virtual bool UsesToken() const = 0;
    virtual QString ClassName() const = 0;
};

class TCloudPBXCustom : public TCloudPBX {
public:
    // The transport is not owned.
    TCloudPBXCustom(TPBXTransmitter* transport, const QString& userNumber, const QString& token);

    quint8 GetState() const override { return State; }
    QString GetStateText() const override;
    void Call(const QString& phone) override;

    virtual QString GetUrl() const = 0;
    virtual THttpFields GetParams() const = 0;
    virtual void PrepareHeaders();
    virtual bool IsConfigured() const = 0;

    TPBXTransmitter* Transport;
    QString Token;
    QString UserNumber; // the user's corporate number as stored
    QString Phone;      // the number of the last call
    quint8 State = StateOk;
    QString ErrorText;
};

// No PBX chosen: every call is "not configured".
class TCloudPBXNull : public TCloudPBXCustom {
public:
    explicit TCloudPBXNull(TPBXTransmitter* transport = nullptr) : TCloudPBXCustom(transport, {}, {}) {}
    bool UsesUrl() const override;
    bool UsesToken() const override;
    QString ClassName() const override { return QStringLiteral("TCloudPBXNull"); }
    QString GetUrl() const override { return {}; }
    THttpFields GetParams() const override { return {}; }
    bool IsConfigured() const override { return false; }
};

class TCloudPBXBeeline : public TCloudPBXCustom {
public:
    static constexpr auto kApiUrl = u"https://cloudpbx.beeline.ru";

    // apiUrl replaces the provider's address (tests give a loopback server's).
    TCloudPBXBeeline(TPBXTransmitter* transport, const QString& userNumber, const QString& token,
                     const QString& apiUrl = QString::fromUtf16(kApiUrl));
    bool UsesUrl() const override;
    bool UsesToken() const override;
    QString ClassName() const override { return QStringLiteral("TCloudPBXBeeline"); }
    QString GetStateText() const override;
    QString GetUrl() const override;
    THttpFields GetParams() const override { return {}; }
    void PrepareHeaders() override;
    bool IsConfigured() const override;

private:
    QString m_apiUrl;
};

class TCloudPBXMegafon : public TCloudPBXCustom {
public:
    TCloudPBXMegafon(TPBXTransmitter* transport, const QString& userNumber, const QString& token, const QString& url)
        : TCloudPBXCustom(transport, userNumber, token), Url(url) {}
    bool UsesUrl() const override;
    bool UsesToken() const override;
    QString ClassName() const override { return QStringLiteral("TCloudPBXMegafon"); }
    QString GetStateText() const override;
    QString GetUrl() const override { return Url; }
    THttpFields GetParams() const override;
    bool IsConfigured() const override;

    QString Url;
};

// The one transport and provider of the program, made again whenever the settings change:
// Beeline for brand 1, Megafon for 2, none for any other.
void CreateCloudPbx(int brandId, const QString& url, const QString& token, const TProxyConfig& proxy,
                    const QString& userNumber, int connectTimeOut = 10000, int readTimeOut = 120000);
void FreeCloudPbx();
// The provider; the Null one before set-up and after FreeCloudPbx. Not to be kept across
// a settings change.
TCloudPBX* CloudPbx();
// The class name of a brand's provider.
QString CloudPbxClassByBrand(int brandId);

// What the user is told after a call: nothing when it was placed, the dialog of a failed
// call (and the error log) when the request failed, else the provider's reason.
void ReportCloudPbxCallResult(TCloudPBX* pbx, QWidget* control);
void LogCloudPbxError(TCloudPBX* pbx);
