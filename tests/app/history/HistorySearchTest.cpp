#include "history/HistorySearch.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;

namespace {

HistoryEntry entry(QString id, CaptureKind kind, QString finalText, QString raw, QString styleName) {
    HistoryEntry e;
    e.id = std::move(id);
    e.kind = kind;
    e.finalText = std::move(finalText);
    e.rawTranscript = std::move(raw);
    e.styleName = std::move(styleName);
    return e;
}

const QList<HistoryEntry> kHistory{
    entry(u"n1"_s, CaptureKind::note, u"Rendez-vous à l'École"_s, u"rendez vous"_s, u"Clear"_s),
    entry(u"d1"_s, CaptureKind::dictation, u"Ship it"_s, u"ship it um"_s, u"Concise"_s),
    entry(u"d2"_s, CaptureKind::dictation, u"budget"_s, u"plan"_s, u"Professional"_s),
};

struct SearchCase {
    const char *name;
    QString query;
    std::optional<CaptureKind> kind;
    QStringList ids;
};

class HistorySearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(HistorySearch, MatchesLowerCasedFieldsInOrder) {
    const HistorySelection found = HistorySearchIndex(kHistory).search(kHistory, GetParam().kind, GetParam().query);
    QStringList ids;
    for (const HistoryEntry &e : found.toList()) ids << e.id;
    EXPECT_EQ(ids, GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistorySearch,
    ::testing::Values(SearchCase{"EmptyMatchesAll", u"  "_s, std::nullopt, {u"n1"_s, u"d1"_s, u"d2"_s}},
                      SearchCase{"KindOnly", u""_s, CaptureKind::dictation, {u"d1"_s, u"d2"_s}},
                      SearchCase{"NonAsciiCapitals", u"ÉCOLE"_s, std::nullopt, {u"n1"_s}},
                      SearchCase{"RawTranscript", u"IT UM"_s, std::nullopt, {u"d1"_s}},
                      SearchCase{"StyleName", u"profess"_s, std::nullopt, {u"d2"_s}},
                      SearchCase{"NeverAcrossFields", u"budgetplan"_s, std::nullopt, {}},
                      SearchCase{"KindAndQuery", u"an"_s, CaptureKind::dictation, {u"d2"_s}},
                      SearchCase{"KindExcludesAMatch", u"vous"_s, CaptureKind::dictation, {}},
                      SearchCase{"NoMatch", u"zebra"_s, std::nullopt, {}}),
    CaseName());

QStringList idsOf(const HistorySelection &selection) {
    QStringList ids;
    for (const HistoryEntry &e : selection.toList()) ids << e.id;
    return ids;
}

// One index answers a whole session of typing, deleting and retyping (it reuses
// earlier results); each answer must equal that of an index that never searched.
TEST(HistorySearchSession, AnswersLikeAFreshIndexWhileTyping) {
    const HistorySearchIndex typed(kHistory);
    const QStringList queries{u"p"_s,   u"pl"_s,   u"pla"_s, u"pl"_s, u"p"_s, u""_s,  u"u"_s,      u"um"_s,
                              u"u"_s,   u"us"_s,   u"ous"_s, u"S"_s,  u"sh"_s, u"ship"_s, u"ship it"_s, u"hip"_s,
                              u"hi"_s,  u"Clear"_s, u"lear"_s};
    for (const QString &query : queries) {
        for (const std::optional<CaptureKind> kind : {std::optional<CaptureKind>(), std::optional(CaptureKind::note),
                                                      std::optional(CaptureKind::dictation)}) {
            EXPECT_EQ(idsOf(typed.search(kHistory, kind, query)),
                      idsOf(HistorySearchIndex(kHistory).search(kHistory, kind, query)))
                << "query \"" << query.toStdString() << "\"";
        }
    }
}

}  // namespace
