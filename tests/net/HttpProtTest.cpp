// THttpCli's addresses and requests: URL parsing, document names, Base64,
// and the exact request bytes a server receives.
#include <sstream>

#include "HttpTest.h"
#include "net/HttpUrl.h"

namespace tolvar::nettest {
namespace {

std::string Parts(const TUrlParts& U) {
  return U.Proto + "|" + U.User + "|" + U.Pass + "|" + U.Host + "|" + U.Port + "|" + U.Path;
}

TEST(HttpUrlTest, SplitsUrlsProxiesAndPaths) {
  EXPECT_EQ(Parts(ParseURL("http://u:p@cddb.test:8880/~cddb/cddb.cgi?cmd=a/b&x=1")),
            "http|u|p|cddb.test|8880|/~cddb/cddb.cgi?cmd=a/b&x=1");
  EXPECT_EQ(Parts(ParseURL("http://host")), "http|||host||");
  EXPECT_EQ(Parts(ParseURL("http://host?q=1")), "http|||host||/?q=1");
  EXPECT_EQ(Parts(ParseURL("proxy.test:3128")), "|||proxy.test|3128|");
  EXPECT_EQ(Parts(ParseURL("/bare/path")), "http|||||/bare/path");
  EXPECT_EQ(Parts(ParseURL("HTTP://Host/x")), "HTTP|||Host||/x");
  EXPECT_EQ(Parts(ParseURL("http:index.html")), "http|||||index.html");
  EXPECT_EQ(Parts(ParseURL("mailto:someone@example.test")), "mailto|someone||example.test||");
  EXPECT_EQ(ParseURL("../up.html", "/a/b/c.html").Path, "/a/up.html");
  EXPECT_EQ(ParseURL("./here.html", "/a/b/c.html?x=/y").Path, "/a/b/here.html");
}

TEST(HttpUrlTest, DocumentNamesAndRelativePaths) {
  EXPECT_EQ(DocNameFromPath("/dir/file.txt?x=/y.z"), "file.txt");
  EXPECT_EQ(DocNameFromPath("/dir/"), "document.htm");
  EXPECT_EQ(DocNameFromPath(""), "document.htm");
  EXPECT_EQ(DocNameFromPath("/" + std::string(300, 'n')).size(), 255u);
  EXPECT_EQ(RelativePath("/a/b/c?x=/y", "d?e"), "/a/b/d?e");
  EXPECT_EQ(RelativePath("http://h/a/b", "c"), "http://h/a/c");
}

TEST(HttpUrlTest, Base64PadsAndNeverBreaksLines) {
  EXPECT_EQ(Base64Encode(""), "");
  EXPECT_EQ(Base64Encode("f"), "Zg==");
  EXPECT_EQ(Base64Encode("fo"), "Zm8=");
  EXPECT_EQ(Base64Encode("foo"), "Zm9v");
  EXPECT_EQ(Base64Encode("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  EXPECT_EQ(Base64Encode(std::string(100, '\xff')).find('\n'), std::string::npos);
}

class HttpRequestLinesTest : public THttpTest {};

TEST_F(HttpRequestLinesTest, CddbRequestHasFourLinesAndHostWithoutPort) {
  fixtures::TLocalServer Dns(fixtures::FixturesDir() + "/dns_server.py", {"cddb.test=127.0.0.1"});
  TDnsQuery::SetServers(Dns.HostPort());
  std::string Path =
      "/~cddb/cddb.cgi?cmd=cddb+query+1502ec03&hello=user+example+Tolvar+v0%2E7&proto=5";
  bool Ended = Get("http://cddb.test:" + std::to_string(Server.Port()) + Path);
  TDnsQuery::SetServers("");
  ASSERT_TRUE(Ended);
  EXPECT_EQ(DoneError, 0);
  EXPECT_EQ(Body.str(), "GET " + Path +
                            " HTTP/1.0\r\n"
                            "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
                            "User-Agent: Mozilla/3.0 (compatible)\r\n"
                            "Host: cddb.test\r\n"
                            "\r\n");
  EXPECT_EQ(Http.DocName(), "cddb.cgi");
}

TEST_F(HttpRequestLinesTest, UrlWithoutPathAsksForTheRoot) {
  ASSERT_TRUE(Get("http://127.0.0.1:" + std::to_string(Server.Port())));
  EXPECT_EQ(Body.str().substr(0, 16), "GET / HTTP/1.0\r\n");
  EXPECT_EQ(Http.DocName(), "document.htm");
}

TEST_F(HttpRequestLinesTest, EveryOptionalLineInOrderThroughTheHandlers) {
  Http.Sender = "me@example.test";
  Http.Reference = "http://example.test/from";
  Http.AcceptLanguage = "en";
  Http.NoCache = true;
  Http.ModifiedSince = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
  Http.Username = "Aladdin";
  Http.Password = "open sesame";
  Http.Cookie = "a=1";
  Http.ContentRangeBegin = "100";
  Http.OnBeforeHeaderSend = [](THttpCli&, const std::string& Method,
                               std::vector<std::string>& Lines) {
    EXPECT_EQ(Method, "GET");
    Lines.push_back("X-Extra: 1");
  };
  Http.OnCommand = [](THttpCli&, std::string& Line) {
    if (Line == "Pragma: no-cache") Line.clear();  // dropped
    if (Line == "Cookie: a=1") Line += "\r\nCookie2: b=2";
  };
  ASSERT_TRUE(Get(Server.Url("/echo")));
  EXPECT_EQ(Body.str(),
            "GET /echo HTTP/1.0\r\n"
            "From: me@example.test\r\n"
            "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
            "Referer: http://example.test/from\r\n"
            "Accept-Language: en\r\n"
            "User-Agent: Mozilla/3.0 (compatible)\r\n"
            "Host: 127.0.0.1\r\n"
            "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
            "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
            "Cookie: a=1\r\nCookie2: b=2\r\n"
            "Range: bytes=100-\r\n"
            "X-Extra: 1\r\n"
            "\r\n");
  EXPECT_EQ(Http.ContentRangeBegin, "") << "a range is asked for once";
}

TEST_F(HttpRequestLinesTest, ProxyGetsTheAbsoluteAddress) {
  Http.Proxy = Server.HostPort();
  Http.ProxyUsername = "proxyuser";
  Http.ProxyPassword = "pw";
  Http.Accept.clear();
  Http.Agent.clear();
  ASSERT_TRUE(Get("http://example.test:8080/echo?x=1"));
  EXPECT_EQ(Body.str(),
            "GET http://example.test:8080/echo?x=1 HTTP/1.0\r\n"
            "Host: example.test\r\n"
            "Proxy-Authorization: Basic " +
                Base64Encode("proxyuser:pw") + "\r\n\r\n");
}

TEST_F(HttpRequestLinesTest, PostSendsTheStreamAfterItsLength) {
  std::string Data = Pattern(20000);
  std::istringstream Source(Data);
  Http.SendStream = &Source;
  int Begins = 0, Ends = 0, Largest = 0;
  Http.OnSendBegin = [&](THttpCli&) { ++Begins; };
  Http.OnSendEnd = [&](THttpCli&) { ++Ends; };
  Http.OnSendData = [&](THttpCli&, const char*, int Len) { Largest = std::max(Largest, Len); };
  Http.URL = Server.Url("/post");
  Http.PostAsync();
  ASSERT_TRUE(Wait([&] { return Done > 0; }));
  EXPECT_EQ(DoneError, 0);
  std::string Expected =
      "POST /post HTTP/1.0\r\n"
      "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\n"
      "User-Agent: Mozilla/3.0 (compatible)\r\n"
      "Host: 127.0.0.1\r\n"
      "Content-Length: 20000\r\n"
      "\r\n" +
      Data;
  EXPECT_TRUE(Body.str() == Expected) << Body.str().substr(0, 300);
  EXPECT_EQ(Http.SentCount(), 20000);
  EXPECT_EQ(Begins, 1);
  EXPECT_EQ(Ends, 1);
  EXPECT_LE(Largest, 8193);

  Http.SendStream = nullptr;
  ExpectHttpException([&] { Http.PostAsync(); }, "HTTP component has nothing to post",
                      httperrNoData);
}

TEST_F(HttpRequestLinesTest, HeadUsesItsOwnMethod) {
  Http.URL = Server.Url("/echo");
  Http.HeadAsync();
  ASSERT_TRUE(Wait([&] { return Done > 0; }));
  EXPECT_EQ(Http.RequestType(), httpHEAD);
  EXPECT_EQ(Body.str().substr(0, 21), "HEAD /echo HTTP/1.0\r\n");
}

}  // namespace
}  // namespace tolvar::nettest
