// The mail hand-off: what each mail mode starts, with the launchers stubbed.
#include "einvoice/MailHandOff.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Thunderbird's reading of the "-compose" list, as its compose window does
// it: a single or double quote right after "=" opens a quoted value, which
// only the same quote followed by a comma (or the end) closes; commas outside
// quotes separate the fields, each split at its first "="; a value within
// single quotes is taken as it stands (there is no escape for a quote), any
// other value is percent-decoded as UTF-8 (left as it is when that fails).
QMap<QString, QString> ThunderbirdComposeFields(const QString& list)
{
    QStringList fields;
    QString field;
    QChar quote;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        const QChar next = i + 1 < list.size() ? list[i + 1] : QChar();
        const QChar previous = i > 0 ? list[i - 1] : QChar();
        if (!quote.isNull() && c == quote && (next == u',' || next.isNull()))
            quote = QChar();
        else if (quote.isNull() && (c == u'\'' || c == u'"') && previous == u'=')
            quote = c;
        else if (quote.isNull() && c == u',') {
            fields << field;
            field.clear();
            continue;
        }
        field += c;
    }
    fields << field;
    QMap<QString, QString> out;
    for (const QString& f : fields) {
        const qsizetype eq = f.indexOf(u'=');
        if (eq < 0) continue;
        const QString value = f.mid(eq + 1);
        if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
            out[f.left(eq)] = value.mid(1, value.size() - 2);
        else
            out[f.left(eq)] = QUrl::fromPercentEncoding(value.toUtf8());
    }
    return out;
}

struct Launched {
    QStringList urls;
    QList<QPair<QString, QStringList>> programs;
};

class MailHandOffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CurrentMailLaunchers().openUrl = [this](const QString& url) {
            launched.urls << url;
            return true;
        };
        CurrentMailLaunchers().startProgram = [this](const QString& program, const QStringList& args) {
            launched.programs << qMakePair(program, args);
            return true;
        };
    }
    void TearDown() override { ResetMailLaunchers(); }
    Launched launched;
};

}  // namespace

TEST_F(MailHandOffTest, MailtoLinkIsPercentEncoded)
{
    MailMessage m;
    m.recipient = "rossi@example.it";
    m.subject = "Fattura n. 12 & nota? #1 100%";
    m.body = "Buongiorno,\nin allegato la fattura.\r\nCordiali saluti — Città";
    EXPECT_TRUE(SendMail(m, 0, QString()));
    ASSERT_EQ(launched.urls.size(), 1);
    ASSERT_TRUE(launched.programs.isEmpty());
    const QString url = launched.urls[0];
    EXPECT_EQ(url, "mailto:rossi@example.it?subject=Fattura%20n.%2012%20%26%20nota%3F%20%231%20100%25"
                   "&body=Buongiorno%2C%0D%0Ain%20allegato%20la%20fattura.%0D%0ACordiali%20saluti%20%E2%80%94%20Citt%C3%A0");
    // The link reads back as the message: nothing cut at "&", "?" or "#".
    const QUrl parsed = QUrl::fromEncoded(url.toLatin1(), QUrl::StrictMode);
    ASSERT_TRUE(parsed.isValid());
    EXPECT_EQ(parsed.scheme(), "mailto");
    EXPECT_FALSE(url.contains("&Attach="));
}

TEST_F(MailHandOffTest, EachModeStartsItsProgramWithAnArgumentList)
{
    MailMessage m{"bianchi@example.it", "Oggetto; rm -rf ~", "Riga 1\r\nRiga 'due' \"tre\"", "/dati/Temp/Fattura  12.pdf"};
    struct Case {
        int mode;
        QString path;
        QString program;
        QStringList arguments;
    };
    const Case cases[] = {
        {0, "", "xdg-email",
         {"--utf8", "--subject", m.subject, "--body", m.body, "--attach", m.attachment, "bianchi@example.it"}},
        {1, "", "xdg-email",
         {"--utf8", "--subject", m.subject, "--body", m.body, "--attach", m.attachment, "bianchi@example.it"}},
        {2, "/opt/thunder bird/thunderbird", "/opt/thunder bird/thunderbird",
         {"-compose", "to=bianchi%40example.it,subject=Oggetto%3B%20rm%20-rf%20~,"
                      "body=Riga%201%0D%0ARiga%20%27due%27%20%22tre%22,"
                      "attachment=file%3A%2F%2F%2Fdati%2FTemp%2FFattura%2520%252012.pdf"}},
    };
    for (const Case& c : cases) {
        launched = Launched{};
        EXPECT_TRUE(SendMail(m, c.mode, c.path)) << c.mode;
        ASSERT_EQ(launched.programs.size(), 1) << c.mode;
        EXPECT_TRUE(launched.urls.isEmpty()) << c.mode;
        EXPECT_EQ(launched.programs[0].first, c.program) << c.mode;
        EXPECT_EQ(launched.programs[0].second, c.arguments) << c.mode;
    }
    // Mode 1 tells the operator where the message goes; the others say nothing.
    EXPECT_TRUE(MailModeNote(1).contains("xdg-email"));
    EXPECT_TRUE(MailModeNote(0).isEmpty());
    EXPECT_TRUE(MailModeNote(2).isEmpty());
}

// Apostrophes are common in Italian subjects ("Fattura dell'ordine 12"), and a
// subject or body may hold commas, "=" and line breaks. Within single quotes
// Thunderbird has no escape: "l'ordine, 12" would end the value at "l'" and
// start a field "ordine". So the values go unquoted and percent-encoded,
// which Thunderbird decodes, and every field reads back whole.
TEST_F(MailHandOffTest, ThunderbirdReadsEveryFieldBackWhole)
{
    const MailMessage m{"uff.protocollo@comune.example.it", "Fattura dell'ordine 12, rif. a=b 'urgente'",
                        "Gentile cliente,\r\nin allegato l'ordine n. 12 = saldo, grazie.\r\n'Ufficio' \"Vendite\" 100% & più",
                        "/dati/Temp/Fattura dell'ordine 12, copia.pdf"};
    const MailLaunch l = ComposeMailLaunch(2, "/usr/bin/thunderbird", m);
    ASSERT_EQ(l.arguments.size(), 2);
    EXPECT_EQ(l.arguments[0], "-compose");
    const QString list = l.arguments[1];
    for (QChar c : QStringLiteral("'\"\r\n"))
        EXPECT_FALSE(list.contains(c)) << list.toStdString();
    const QMap<QString, QString> fields = ThunderbirdComposeFields(list);
    EXPECT_EQ(fields.keys(), (QStringList{"attachment", "body", "subject", "to"}));
    EXPECT_EQ(fields.value("to"), m.recipient);
    EXPECT_EQ(fields.value("subject"), m.subject);
    EXPECT_EQ(fields.value("body"), m.body);
    // The attachment is a file URL: Thunderbird splits the value at commas.
    const QString attachment = fields.value("attachment");
    EXPECT_FALSE(attachment.contains(u','));
    EXPECT_EQ(QUrl(attachment).toLocalFile(), m.attachment);

    // The former quoted form loses the subject at "l'," (the oracle reads it
    // the way Thunderbird does), which is why it is no longer used.
    const QMap<QString, QString> quoted = ThunderbirdComposeFields("to='a@b.it',subject='Fattura dell', 12'");
    EXPECT_NE(quoted.value("subject"), "Fattura dell', 12");

    // No attachment: an empty value, which Thunderbird leaves alone.
    const MailLaunch bare = ComposeMailLaunch(2, "/usr/bin/thunderbird", MailMessage{"a@b.it", "s", "b", ""});
    EXPECT_TRUE(bare.arguments[1].endsWith(",attachment="));
}

// The windows' message when nothing could be started names the setting.
TEST_F(MailHandOffTest, TheMessageWithoutAMailProgramNamesTheParameter)
{
    for (int mode : {0, 1, 2}) {
        const QString text = MailNotStartedMessage(mode);
        EXPECT_TRUE(text.contains("Non è stato possibile avviare")) << mode;
        EXPECT_TRUE(text.contains("Parametri gestione")) << mode;
        EXPECT_TRUE(text.contains("\"Posta elettr.\"")) << mode;
        EXPECT_TRUE(text.contains("\"Nome e percorso\"")) << mode;
    }
    EXPECT_TRUE(MailNotStartedMessage(7).contains("Non è stato scelto il programma di posta"));
}

TEST_F(MailHandOffTest, NothingHappensWithoutAProgram)
{
    MailMessage m{"a@b.it", "s", "b", ""};
    EXPECT_FALSE(SendMail(m, 3, QString()));
    EXPECT_FALSE(SendMail(m, -1, QString()));
    EXPECT_FALSE(SendMail(m, 2, QString()));  // no program configured
    EXPECT_TRUE(launched.urls.isEmpty());
    EXPECT_TRUE(launched.programs.isEmpty());
    // Mode 1 without an address leaves the recipient to the mail program.
    EXPECT_TRUE(SendMail(MailMessage{"  ", "s", "b", ""}, 1, QString()));
    ASSERT_EQ(launched.programs.size(), 1);
    EXPECT_EQ(launched.programs[0].second, (QStringList{"--utf8", "--subject", "s", "--body", "b"}));
}

// The platform's own launchers: when the desktop names no program for
// "mailto:" links, xdg-email is not started and the hand-off answers false,
// so the window can say so; with one it is started. Stand-ins for xdg-mime
// and xdg-email on the PATH play the desktop.
TEST_F(MailHandOffTest, TheDesktopWithoutAMailProgramStartsNothing)
{
    ResetMailLaunchers();
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const auto script = [&](const QString& name, const QByteArray& body) {
        QFile f(bin.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    script("xdg-mime", "printf '%s' \"$ZUNDO_MAILTO_HANDLER\"");
    script("xdg-email", "touch \"$ZUNDO_MAIL_MARK\"");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit() + ":/usr/bin:/bin");
    const QString mark = bin.filePath("started");
    qputenv("ZUNDO_MAIL_MARK", mark.toLocal8Bit());
    const MailMessage m{"a@b.it", "Oggetto", "Testo", ""};

    qputenv("ZUNDO_MAILTO_HANDLER", "");
    EXPECT_FALSE(SendMail(m, 1, QString()));
    qputenv("ZUNDO_MAILTO_HANDLER", "thunderbird.desktop");
    EXPECT_TRUE(SendMail(m, 1, QString()));
    EXPECT_TRUE(testsupport::WaitForFile(mark.toStdString())) << "the mail program was not started";

    qputenv("PATH", path);
    qunsetenv("ZUNDO_MAILTO_HANDLER");
    qunsetenv("ZUNDO_MAIL_MARK");
}
