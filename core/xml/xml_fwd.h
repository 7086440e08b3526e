#ifndef DOVETEL_CORE_XML_XML_FWD_H
#define DOVETEL_CORE_XML_XML_FWD_H

// Forward declarations of the libxml2 types that public headers name, so
// that they need not include the library's headers. The typedefs repeat the
// library's own and agree with them.

typedef unsigned char xmlChar;

struct _xmlDoc;
typedef struct _xmlDoc xmlDoc;
struct _xmlNode;
typedef struct _xmlNode xmlNode;
struct _xmlAttr;
typedef struct _xmlAttr xmlAttr;
struct _xmlNs;
typedef struct _xmlNs xmlNs;
struct _xmlDOMWrapCtxt;
typedef struct _xmlDOMWrapCtxt xmlDOMWrapCtxt;

#endif
