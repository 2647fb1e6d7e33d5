/*
 * Holds one entry of a catalog's SUPPORT list as the loader builds it. Key is the item's SRC and
 * TypeName its element name as written. An XSL item carries its parsed stylesheet. A FILE item
 * carries the path under the support directory where its block was extracted, plus the SRC name it
 * was given. The catalog keys its support collection by Key.
 */
#pragma once

#include "platform/XslTemplate.h"

#include <memory>
#include <string>

namespace zv {

// One item of a catalog's SUPPORT list: a stylesheet kept in memory or a file on disk.
class CSupport {
  public:
    void SetXSL(std::shared_ptr<XslTemplate> value) { xsl_ = std::move(value); }
    const std::shared_ptr<XslTemplate>& XSL() const { return xsl_; }
    const std::string& Key() const { return key_; }
    void SetKey(const std::string& value) { key_ = value; }
    const std::string& TypeName() const { return typeName_; }
    void SetTypeName(const std::string& value) { typeName_ = value; }
    // Writes the same field as SetTypeName.
    void SetSupportType(const std::string& value) { typeName_ = value; }
    // Set only for FILE items, to what SupportFilePath returned for the key.
    const std::string& FullPath() const { return fullPath_; }
    void SetFullPath(const std::string& value) { fullPath_ = value; }
    const std::string& OriginalPath() const { return originalPath_; }
    void SetOriginalPath(const std::string& value) { originalPath_ = value; }

  private:
    std::shared_ptr<XslTemplate> xsl_;
    std::string key_;
    std::string typeName_;
    std::string originalPath_;
    std::string fullPath_;
};

} // namespace zv
