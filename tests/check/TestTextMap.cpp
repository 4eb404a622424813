#include "TestRegistry.h"
#include "TextMap.h"

#include <QTest>

namespace {

// A hash that puts every key in the same place: each look-up must then go through the
// whole run of taken slots, and stop at the first free one.
struct SameHash
{
    size_t operator()(QStringView) const { return 0x1234'5678'0000'0007ull; }
};

} // namespace

// The check's hash tables: what goes in is found again by a view of other memory, nothing
// else is, the entries keep their places as the table grows, and a cleared table starts
// afresh. Once with the check's own hash, once with keys that all collide.
class TestTextMap : public QObject
{
    Q_OBJECT

    template<typename Map> static void findsWhatItHolds(Map &map, int count)
    {
        map.try_emplace(QStringLiteral("k0"), 0);
        const int *first = &map.find(u"k0")->second;
        for (int i = 1; i < count; ++i)
            QVERIFY(map.try_emplace(QStringLiteral("k%1").arg(i), i).second);
        QCOMPARE(map.size(), size_t(count));
        QCOMPARE(first, &map.find(u"k0")->second); // still where it was
        for (int i = 0; i < count; ++i) {
            const QString key = QStringLiteral("k%1").arg(i); // another copy of the text
            const auto found = map.find(QStringView(key));
            QVERIFY2(found != map.end(), qPrintable(key));
            QCOMPARE(found->second, i);
        }
        for (const QString &absent : {QStringLiteral("k"), QStringLiteral("k-1"), QString::number(count),
                                      QStringLiteral("k%1").arg(count), QString()})
            QVERIFY2(map.find(QStringView(absent)) == map.end(), qPrintable(absent));

        QVERIFY(!map.try_emplace(QStringLiteral("k3"), -3).second);
        QCOMPARE(map.find(u"k3")->second, 3);
        map.insert_or_assign(QStringLiteral("k3"), -3);
        QCOMPARE(map.find(u"k3")->second, -3);
        QCOMPARE(map.size(), size_t(count));

        map.clear();
        QVERIFY(map.empty());
        QVERIFY(map.find(u"k1") == map.end());
        map[QStringLiteral("k1")] = 7;
        QCOMPARE(map.find(u"k1")->second, 7);
        QCOMPARE(map.size(), size_t(1));
    }

private slots:
    void findsWhatItHolds()
    {
        TextMap<int> map;
        findsWhatItHolds(map, 5000);
    }

    void findsWhatItHoldsWhenEveryHashIsTheSame()
    {
        FlatMap<QString, int, SameHash, TextEqual> map;
        findsWhatItHolds(map, 200);
    }

    void viewSet()
    {
        const QString text = QStringLiteral("--a --b --c");
        TextViewSet set;
        QVERIFY(set.insert(QStringView(text).sliced(0, 3)));
        QVERIFY(set.insert(QStringView(text).sliced(4, 3)));
        QVERIFY(!set.insert(QStringView(text).sliced(4, 3)));
        QVERIFY(set.contains(u"--a"));
        QVERIFY(set.contains(u"--b"));
        QVERIFY(!set.contains(u"--c"));
        QCOMPARE(set.size(), size_t(2));
    }
};

LW_TEST_CLASS(TestTextMap)
#include "TestTextMap.moc"
