#include "engine/tag_build.h"

#include <algorithm>

#include "engine/failure.h"
#include "engine/tag_builder.h"
#include "engine/work_area_index.h"
#include "os/ascii.h"
#include "os/path_mapping.h"

namespace engine {
namespace {

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string checkedTagName(const std::string& tag) {
    std::string name = os::UpperAscii(trimmed(tag));
    if (name.empty() || name.size() > kTagNameLength)
        FailArgument("a tag name has 1 to 10 characters", tag);
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            FailArgument("a tag name holds letters, digits and underscores only", tag);
    return name;
}

// The bag names the production index: as a path (mapped to the disk as the index
// path was) or by its file name alone.
bool namesProductionIndex(const std::string& bag, const std::string& indexPath) {
    return bag.empty() ||
           os::EqualsIgnoringAsciiCase(os::OnDisk(ProductionIndexPath(bag)), indexPath) ||
           os::EqualsIgnoringAsciiCase(bag, os::BaseName(indexPath));
}

// Sets the work area on a record for a call and puts it back afterwards, unless the
// call closed it (`closed`).
class RecordVisit {
public:
    RecordVisit(WorkArea& wa, uint32_t recno, const bool& closed)
        : wa_(wa), closed_(closed), recno_(wa.recno), eof_(wa.eof) {
        wa.recno = recno;
        wa.eof = false;
    }
    ~RecordVisit() {
        if (closed_) return;
        wa_.recno = recno_;
        wa_.eof = eof_;
    }
    RecordVisit(const RecordVisit&) = delete;
    RecordVisit& operator=(const RecordVisit&) = delete;

private:
    WorkArea& wa_;
    const bool& closed_;
    uint32_t recno_;
    bool eof_;
};

}  // namespace

TagBuild::TagBuild(WorkArea& wa, const OrderSpec& spec, const OrderWalk& walk)
    : wa_(wa), keyBlock_(spec.keyBlock), whileBlock_(walk.whileBlock) {
    name_ = checkedTagName(spec.tag);
    if (spec.unique) FailArgument("unique tags are not supported", spec.tag);
    if (!namesProductionIndex(spec.bag, wa.indexPath))
        FailArgument("only the production index can hold new tags", spec.bag);
    const DbfHeader& header = wa.table.header();
    int field = header.findField(trimmed(spec.keyExpr));
    if (field < 0) FailArgument("the key must name a field of the table", spec.keyExpr);
    field_ = &header.fields[field];
    if (field_->type != 'C') FailArgument("the key field must be a character field", spec.keyExpr);
    if (field_->length > kMaxKeyLength)
        FailArgument("the key field is longer than 240", spec.keyExpr);
    keyExpr_ = os::UpperAscii(trimmed(spec.keyExpr));
    givenKeyExpr_ = spec.keyExpr;
    keyChecked_ = !keyBlock_;

    count_ = wa.table.recordCount();
    recno_ = std::max<uint32_t>(walk.startRecord, 1);
    wa.builds.push_back(this);
}

TagBuild::~TagBuild() {
    if (!tableClosed_) std::erase(wa_.builds, this);
}

void TagBuild::tableClosing() {
    tableClosed_ = true;
    tableSort_.reset();
}

void TagBuild::makeSort() {
    tableSort_ = std::make_unique<TableKeySort>(wa_.table, *field_, kSortMemoryBudget, std::string{});
}

void TagBuild::readAhead() {
    if (tableSort_ || atEnd()) return;
    makeSort();
    tableSort_->start(recno_, count_);
}

uint32_t TagBuild::feed(uint32_t records) {
    if (!tableSort_) {
        makeSort();
        if (!whileBlock_ && records > count_ - recno_ && !atEnd()) {
            const uint32_t from = recno_;
            walkAllAtOnce();
            return recno_ - from;
        }
        // The keys are read and sorted ahead on other threads; here only the walk
        // and its callbacks, record by record.
        if (!atEnd()) tableSort_->start(recno_, count_);
    }
    uint32_t visited = 0;
    while (visited < records && !atEnd()) {
        if (!tableSort_->has(recno_)) {  // the file shrank meanwhile
            ended_ = true;
            break;
        }
        reached_ = true;
        // The records up to `stretchEnd` were read: they are walked without asking the
        // sort again, only the caller's condition per record.
        const uint32_t stretchEnd = static_cast<uint32_t>(
            std::min({uint64_t{tableSort_->readBefore()}, uint64_t{count_} + 1,
                      uint64_t{recno_} + (records - visited)}));
        do {
            ++visited;
            if (whileBlock_ && !whileBlock_()) {
                ended_ = true;
                return visited;
            }
            if (!keyChecked_ && !tableClosed_) checkKeyBlock(recno_);
            if (tableClosed_) return visited;  // by a callback
            ++recno_;
        } while (recno_ < stretchEnd);
    }
    return visited;
}

// Nothing is asked per record: the keys are read and sorted on several threads. The
// key block, when given, is checked on the first record first, as in the plain walk.
void TagBuild::walkAllAtOnce() {
    const uint32_t end = tableSort_->sort(recno_, count_);
    reached_ = end > recno_;
    if (reached_ && !keyChecked_) checkKeyBlock(recno_);
    recno_ = end;
    ended_ = true;
}

void TagBuild::checkKeyBlock(uint32_t recno) {
    keyChecked_ = true;
    std::vector<uint8_t> record;
    wa_.table.readRecord(recno, record);
    const uint8_t* key = record.data() + field_->offset;
    std::string given;
    {
        RecordVisit visit(wa_, recno, tableClosed_);
        given = keyBlock_();
    }
    if (tableClosed_) return;
    if (given != std::string(reinterpret_cast<const char*>(key), field_->length))
        FailArgument("the key block does not give the bytes of the key field", givenKeyExpr_);
}

void TagBuild::finish() {
    if (tableSort_) tableSort_->finishBefore(recno_);
    const TagFiller fill = [&](TagBuilder& builder) {
        const uint8_t* key;
        uint32_t recno;
        while (tableSort_ && tableSort_->next(key, recno)) builder.add(key, recno);
    };
    const uint32_t maxRecno = std::max<uint32_t>(count_, 1);
    if (!wa_.index) {
        // The index appears with the whole tag in it; the table's header says that it
        // has one only then, also when another program holds the index by now.
        auto index = std::make_unique<CdxIndex>();
        const OpenOutcome opened = index->create(os::OnDisk(wa_.indexPath), wa_.table.shared(),
                                                 name_, keyExpr_, field_->length, maxRecno, fill);
        if (opened == OpenOutcome::Opened) wa_.index = std::move(index);
        wa_.table.markProductionIndex();
        if (opened == OpenOutcome::Refused)
            FailSharing(wa_.indexPath, "the new index file is held by another program");
    } else {
        wa_.table.markProductionIndex();
        wa_.cursor.reset();
        wa_.index->writeTag(name_, keyExpr_, field_->length, maxRecno, fill);
    }
    const auto& tags = wa_.index->tags();
    auto it = std::find_if(tags.begin(), tags.end(),
                           [&](const TagInfo& t) { return t.name == name_; });
    wa_.order = static_cast<int>(it - tags.begin()) + 1;
    GoTop(wa_);
}

}  // namespace engine
