#include "CssTokenizer.h"
#include "TestRegistry.h"

#include <QTest>
#include <cmath>
#include <cstring>

// The value of a number token: short decimals are read at once, the rest by the full
// conversion; either way the very double the full conversion gives, sign of zero and
// last bit included.
class TestNumberValue : public QObject
{
    Q_OBJECT

private slots:
    void sameAsTheFullConversion_data()
    {
        QTest::addColumn<QString>("number");
        for (const char *number : {"0",
                                   "-0",
                                   "+0.0",
                                   "+5",
                                   "42",
                                   "1.5",
                                   ".25",
                                   "-20.125",
                                   "0.1",
                                   "0.3",
                                   "2.675",
                                   "1.005",
                                   "3.14159265358979",
                                   "000000000000000000001.5",
                                   "999999999999999",
                                   "9999999999999999",
                                   "9007199254740993",
                                   "123456789012345678901234",
                                   "0.1234567890123456789",
                                   "1e3",
                                   "1.5E-2",
                                   "-.5e+1",
                                   "0.0000000000000000000001",
                                   "0.00000000000000000000001",
                                   "1234567.0000000000000001"})
            QTest::newRow(number) << QString::fromLatin1(number);
    }
    void sameAsTheFullConversion()
    {
        QFETCH(QString, number);
        const QString text = number + QStringLiteral("px");
        Css::Tokenizer tokenizer(text);
        const Css::Token token = tokenizer.next();
        QCOMPARE(token.type, Css::TokenType::Dimension);
        QCOMPARE(token.numberLength, number.size());
        const double expected = QStringView(number).toDouble();
        const double read = Css::numberValue(text, token);
        QCOMPARE(std::memcmp(&read, &expected, sizeof read), 0);
        QCOMPARE(std::signbit(read), std::signbit(expected));
    }
};

LW_TEST_CLASS(TestNumberValue)
#include "TestNumberValue.moc"
