<?xml version="1.0"?>
<!-- Materials guide, shown by a content node of the service section. It runs
     on /PRICELIST/MATERIALS without any parameters. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html"/>

  <xsl:template match="MATERIALS">
    <html>
      <head>
        <title>Materials guide</title>
        <link rel="stylesheet" type="text/css" href="fasteners.css"/>
      </head>
      <body>
        <div class="bar">
          <a href="TBX://NAVIGATE=0"><img class="logo" src="logo.png" alt="Meridian Fasteners"/></a>
          <div class="links"><a href="TBX://NAVIGATE=0">Home</a><a href="TBX://NAVIGATE=9000">Service</a><a href="TBX://PRINT">Print</a></div>
        </div>
        <h1>Materials guide</h1>
        <table class="articles">
          <tr><th>Grade</th><th>Material</th><th class="price">Tensile strength</th><th class="price">Yield strength</th><th>Usual finish</th><th>Use</th></tr>
          <xsl:for-each select="GRADE">
            <tr>
              <td class="num"><xsl:value-of select="@CODE"/></td>
              <td><xsl:value-of select="NAME[not(@LANG)]"/></td>
              <td class="price"><xsl:if test="TENSILE != ''"><xsl:value-of select="TENSILE"/> MPa</xsl:if></td>
              <td class="price"><xsl:if test="YIELD != ''"><xsl:value-of select="YIELD"/> MPa</xsl:if></td>
              <td><xsl:value-of select="FINISH"/></td>
              <td><xsl:value-of select="USE"/></td>
            </tr>
          </xsl:for-each>
        </table>
        <p>Stainless fasteners: <a href="TBX://NAVIGATE=2190">hexagon screws A2 and A4</a>,
          <a href="TBX://NAVIGATE=1140">button head screws A2</a>,
          <a href="TBX://NAVIGATE=1330">decking screws A4</a>.</p>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
