/*
 * Keeps one owner string per thread; nested scopes must close in reverse order, since each
 * restores the owner it replaced.
 */
#include "core/work_owner.h"

#include <utility>

namespace veltrano::core {
namespace {

thread_local std::string current_owner;

}  // namespace

const std::string& work_owner() {
  return current_owner;
}

work_owner_scope::work_owner_scope(std::string owner)
    : previous_(std::exchange(current_owner, std::move(owner))) {}

work_owner_scope::~work_owner_scope() {
  current_owner = std::move(previous_);
}

}  // namespace veltrano::core
