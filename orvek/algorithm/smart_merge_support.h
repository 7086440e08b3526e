#ifndef DOVETEL_ORVEK_ALGORITHM_SMART_MERGE_SUPPORT_H
#define DOVETEL_ORVEK_ALGORITHM_SMART_MERGE_SUPPORT_H

// Private to the smart value merges: the checks every case makes first.

#include "core/error/qverror.h"
#include "orvek/object/object_factory.h"

#include <initializer_list>
#include <vector>

namespace orvek {

// Views the versions as values of one smart kind with one rule. Answers
// qv::null for a null version, qv::mismatch for one of another kind or rule, and records
// no report: the caller starts it, so that its location is the merge's.
template <class Value>
qv::ECode viewSmartValues(std::initializer_list<const ObjectSPtr*> inputs,
                          std::vector<boost::shared_ptr<Value>>& values) {
    values.clear();
    for (const ObjectSPtr* input : inputs)
        if (!*input)
            return qv::null;
    for (const ObjectSPtr* input : inputs) {
        if (!ObjectFactory::isA(*input, Value::staticInprocId()))
            return qv::mismatch;
        values.push_back(Value::downcast(*input));
        if (values.back()->type() != values.front()->type())
            return qv::mismatch;
    }
    return qv::ok;
}

} // namespace orvek

#endif
