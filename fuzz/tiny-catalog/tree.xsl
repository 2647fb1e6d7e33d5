<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="xml" omit-xml-declaration="yes"/><xsl:param name="queryId"/>
<xsl:template match="*"><T><xsl:for-each select="*[@OBJECTID]|PAGE"><xsl:element name="{name()}"><xsl:copy-of select="@*"/><xsl:attribute name="LABEL"><xsl:value-of select="N"/></xsl:attribute><xsl:attribute name="CHILD"><xsl:value-of select="number(boolean(*[@OBJECTID]))"/></xsl:attribute><xsl:attribute name="IMG">i.png</xsl:attribute></xsl:element></xsl:for-each></T></xsl:template>
</xsl:stylesheet>
