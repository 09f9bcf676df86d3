// What the tag handlers of DedeCMS 5.7.88 read: attribute names per handler, old alias names, page tags.
#include "dedecms/tag_knowledge.h"

namespace tavrin::dedecms::data {

// One row per handler: its name, the attributes it reads as one space-separated string, and
// whether the list was checked against the handler's code. An empty string lists no attribute.
const HandlerRow kHandlers[] = {
    {"adminname", "", false},
    {"arclist",
     "addfields att channelid col cross flag getall idlist imgheight imgwidth infolen infolength isweight "
     "keyword limit noflag notypeid orderby orderway pagesize partsort row sort subday tablewidth tagid "
     "titlelen titlelength type typeid writer",
     true},
    {"arclistsg",
     "arcid channelid col cross flag idlist imgheight imgwidth innertext keyword limit nocross orderway row "
     "sort subday titlelen typeid",
     false},
    {"arcpagelist", "style tagid", false},
    {"ask", "qtype row tid titlelen", false},
    {"asktype", "name reid tid", false},
    {"autochannel", "partsort typeid", false},
    {"bookcontentlist", "author booktype keyword orderby row titlelen", false},
    {"booklist", "author booktype getcontent imgheight imgwidth innertext keyword orderby row titlelen",
     false},
    {"cattree", "catid showall typeid", false},
    {"channel", "cacheid col currentstyle reid row type typeid", true},
    {"channelartlist", "cacheid notypeid row typeid", true},
    {"demotag", "row titlelen", false},
    {"feedback", "infolen row titlelen", false},
    {"flink", "linktype row titlelen type typeid", true},
    {"flinktype", "row titlelen type", false},
    {"group", "orderby row titlelen", false},
    {"groupthread", "gid list orderby orderway row titlelen", false},
    {"hotwords", "maxlength num subday", false},
    {"infoguide", "", false},
    {"infolink", "", true},
    {"json", "cache url", false},
    {"likearticle", "byabs col imgheight imgwidth infolen mytypeid orderby orderway row tablewidth titlelen",
     false},
    {"likepage", "", false},
    {"likesgpage", "row", false},
    {"loop", "if ifcase orderway row sort table tablename", true},
    {"memberinfos", "mid", false},
    {"memberlist", "iscommend orderby row signlen", false},
    {"myad", "name typeid", false},
    {"mynews", "row titlelen", false},
    {"mytag", "ismake name typeid", false},
    {"php", "", false},
    {"productimagelist", "desclen text", false},
    {"qrcode", "id type", false},
    {"softmsg", "", false},
    {"sonchannel", "col nosonmsg row", false},
    {"sql", "appname sql", true},
    {"tag", "getall row sort typeid", false},
    {"type", "typeid", true},
    {"vote", "id lineheight tablebg tablewidth titlebackgroup titlebgcolor", false},
    {"list", "col imgheight imgwidth infolen listtype orderby orderway pagesize tablewidth titlelen", true},
    {"pagelist", "listitem listsize", true},
    {"prenext", "get", true},
};
// The count is derived from the array, so adding a row needs no other edit; each table below uses
// the same pattern.
const std::size_t kHandlerCount = sizeof(kHandlers) / sizeof(kHandlers[0]);

// Old tag names mapped to the handler that serves them: eight resolve to arclist and one to flink.
// Both targets are rows of kHandlers.
const AliasRow kAliases[] = {
    {"artlist", "arclist"},  {"autolist", "arclist"}, {"coolart", "arclist"},
    {"friendlink", "flink"}, {"hotart", "arclist"},   {"imginfolist", "arclist"},
    {"imglist", "arclist"},  {"likeart", "arclist"},  {"specart", "arclist"},
};
const std::size_t kAliasCount = sizeof(kAliases) / sizeof(kAliases[0]);

// Tags filled by page classes rather than by a handler. channel, hotwords, list, pagelist and
// prenext are also rows of kHandlers.
const char* const kPageTags[] = {
    "channel", "field",     "fieldlist", "freelist", "hotwords",  "likewords", "list",
    "page",    "pagebreak", "pagelist",  "pageno",   "pagetitle", "prenext",   "rssitem",
};
const std::size_t kPageTagCount = sizeof(kPageTags) / sizeof(kPageTags[0]);

// Handler and attribute pairs that the handler accepts but overwrites before reading them.
// checkAttributes reports them as dead-attr before any other attribute check.
const DeadRow kDead[] = {
    {"arclistsg", "innertext"},
    {"channel", "reid"},
};
const std::size_t kDeadCount = sizeof(kDead) / sizeof(kDead[0]);

}  // namespace tavrin::dedecms::data
