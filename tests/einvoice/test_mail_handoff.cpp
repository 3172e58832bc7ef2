// The mail hand-off: what each mail mode starts, with the launchers stubbed.
#include "einvoice/MailHandOff.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace {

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
         {"-compose", "to='bianchi@example.it',subject='Oggetto; rm -rf ~',body='Riga 1\r\nRiga 'due' \"tre\"',"
                      "attachment='/dati/Temp/Fattura  12.pdf'"}},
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
