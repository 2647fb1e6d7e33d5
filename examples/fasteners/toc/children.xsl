<?xml version="1.0"?>
<!-- Tree children: runs on the element being expanded and lists its children,
     one outline element each, named like the data element so that paths built
     from the tree find the data again. Service pages become CONTENT nodes.
     No indentation: every child of PARENT must be an outline element. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" omit-xml-declaration="yes" indent="no"/>
  <xsl:param name="queryId"/>
  <xsl:param name="g_lang"/>

  <xsl:template match="*">
    <PARENT>
      <xsl:apply-templates select="*[@OBJECTID] | PAGE" mode="outline"/>
    </PARENT>
  </xsl:template>

  <xsl:template match="*" mode="outline">
    <xsl:element name="{name()}">
      <xsl:attribute name="OBJECTID"><xsl:value-of select="@OBJECTID"/></xsl:attribute>
      <xsl:attribute name="LABEL"><xsl:apply-templates select="." mode="label"/></xsl:attribute>
      <xsl:attribute name="CHILD"><xsl:value-of select="number(boolean(*[@OBJECTID] | PAGE))"/></xsl:attribute>
      <xsl:apply-templates select="." mode="images"/>
      <!-- The publisher marks nodes in the data; only the last child of a
           level can carry a mark that takes effect, so the data puts them there. -->
      <xsl:copy-of select="@AUTOEXPAND | @AUTOSELECT | @AUTOSELECTEXPAND"/>
    </xsl:element>
  </xsl:template>

  <xsl:template match="PAGE" mode="outline">
    <CONTENT SRC="{@SRC}" IMG="tree-page.png">
      <xsl:attribute name="LABEL"><xsl:apply-templates select="." mode="label"/></xsl:attribute>
      <xsl:if test="@STATIC = '1'">
        <xsl:attribute name="STATIC">1</xsl:attribute>
      </xsl:if>
      <xsl:if test="@NODE">
        <xsl:attribute name="NODE"><xsl:value-of select="@NODE"/></xsl:attribute>
      </xsl:if>
    </CONTENT>
  </xsl:template>

  <xsl:template match="*" mode="label">
    <xsl:choose>
      <xsl:when test="$g_lang = 'de' and NAME[@LANG = 'de']"><xsl:value-of select="NAME[@LANG = 'de']"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="NAME[not(@LANG)]"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Articles are listed by number, as the trade counter reads them. -->
  <xsl:template match="ARTICLE" mode="label">
    <xsl:value-of select="concat(IDENTIFIER, '  ', SIZE)"/>
  </xsl:template>

  <xsl:template match="SECTION" mode="images">
    <xsl:attribute name="IMG">tree-book.png</xsl:attribute>
    <xsl:attribute name="ALT_IMG">tree-book-open.png</xsl:attribute>
  </xsl:template>

  <xsl:template match="GROUP" mode="images">
    <xsl:attribute name="IMG">tree-folder.png</xsl:attribute>
    <xsl:attribute name="ALT_IMG">tree-folder-open.png</xsl:attribute>
  </xsl:template>

  <xsl:template match="FAMILY" mode="images">
    <xsl:attribute name="IMG">tree-family.png</xsl:attribute>
  </xsl:template>

  <xsl:template match="ARTICLE" mode="images">
    <xsl:attribute name="IMG">
      <xsl:choose>
        <xsl:when test="OFFER">tree-offer.png</xsl:when>
        <xsl:otherwise>tree-article.png</xsl:otherwise>
      </xsl:choose>
    </xsl:attribute>
  </xsl:template>

  <xsl:template match="*" mode="images"/>
</xsl:stylesheet>
